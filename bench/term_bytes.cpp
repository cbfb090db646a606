// Bytes the terminal back end sends per refresh, and how long a refresh takes: the whole screen,
// and the few cells that four snakes change per tick. The back end runs on a pseudo-terminal of
// 80 x 50 whose other end counts what arrives; each terminal type runs in a child process of its
// own. One line per terminal type, figures as name=value:
//   first   bytes of the first screen (the frame)        page  bytes of a menu page (every row)
//   tick8   bytes per tick, 4 snakes, 8 cells changed    tick12  the same with bright heads
//   worst8, worst12  the largest tick                    leave  bytes to give the terminal back
//   us8, us8p99, usfull, usfullp99  microseconds per refresh (median, 99th percentile) of a
//   tick of 8 cells and of a menu page, what the back end spends until the bytes are on the pty
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "draw/draw.h"
#include "platform/backend.h"
#include "platform/term/term_backend.h"
#include "platform/textscreen.h"

namespace {

int master_fd = -1;
std::mutex count_lock;
long counted = 0;
std::atomic<bool> stop{false};

// Reads what is waiting on the pty; called with count_lock held.
void drain() {
    char buf[4096];
    for (;;) {
        pollfd p{master_fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return;
        const ssize_t n = read(master_fd, buf, sizeof buf);
        if (n <= 0) return;
        counted += n;
    }
}

// Keeps the pty from filling up while the back end writes a large refresh.
void reader() {
    while (!stop) {
        pollfd p{master_fd, POLLIN, 0};
        if (poll(&p, 1, 5) > 0) {
            std::lock_guard<std::mutex> g(count_lock);
            drain();
        }
    }
}

// Bytes sent by one pump; everything written before it returns is on the pty by then. The
// time the pump took goes into us, when given.
long pump_bytes(std::vector<double>* us = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    plat::pump(0);
    if (us)
        us->push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    std::lock_guard<std::mutex> g(count_lock);
    drain();
    const long n = counted;
    counted = 0;
    return n;
}

struct Snake {
    int x, y, dx, dy, len;
    int tx, ty;  // tail cell
};

// One tick: the head moves on, the old head becomes body (when heads are bright), the tail
// cell is erased.
void move(Snake& s, bool bright_head, int body, int head) {
    if (bright_head) {
        fill_color(body);
        SQUARE(s.x, s.y);
    }
    s.x += s.dx;
    s.y += s.dy;
    fill_color(bright_head ? head : body);
    SQUARE(s.x, s.y);
    fill_color(0);
    SQUARE(s.tx, s.ty);
    s.tx += s.dx;
    s.ty += s.dy;
}

void place(Snake& s, int body) {
    fill_color(body);
    for (int i = 0; i < s.len; ++i) SQUARE(s.tx + i * s.dx, s.ty + i * s.dy);
}

struct Spread {
    double median, p99;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {0, 0};
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

void measure(const char* term, int out) {
    winsize ws{};
    ws.ws_row = 50;
    ws.ws_col = 80;
    int slave = -1;
    if (openpty(&master_fd, &slave, nullptr, nullptr, &ws) != 0) std::exit(1);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    setenv("TERM", term, 1);
    std::thread t(reader);

    plat::term::install();
    GRAPH_INIT();
    FRAME(1, 1, 80, 49);
    const long first = pump_bytes();

    // Menu pages: every cell rewritten, in two colours by turns; no row of a page is a row of
    // the one before, so no row can be taken over from the page before.
    long page = 0;
    std::vector<double> page_us, tick_us;
    for (int i = 0; i < 40; ++i) {
        CLR(1);
        draw_color(i % 2 ? 10 : 15);
        for (int r = 0; r < 49; ++r) WRTLN(std::string(78, static_cast<char>('A' + i % 26)));
        page = pump_bytes(&page_us);
    }

    const int body[5] = {0, 5, 2, 4, 6}, head[5] = {0, 13, 10, 12, 14};
    long sums[2] = {0, 0}, worst[2] = {0, 0};
    const int ticks = 30, rounds = 10;
    for (int bright = 0; bright < 2; ++bright) {
        for (int round = 0; round < rounds; ++round) {
            CLR(0);
            FRAME(1, 1, 80, 49);
            Snake s[5] = {{},
                          {0, 0, 1, 0, 6, 5, 10},
                          {0, 0, 1, 0, 15, 5, 30},
                          {0, 0, 0, 1, 8, 20, 3},
                          {0, 0, 0, 1, 15, 60, 3}};
            for (int p = 1; p <= 4; ++p) {
                s[p].x = s[p].tx + (s[p].len - 1) * s[p].dx;
                s[p].y = s[p].ty + (s[p].len - 1) * s[p].dy;
                place(s[p], body[p]);
            }
            pump_bytes();
            for (int i = 0; i < ticks; ++i) {
                for (int p = 1; p <= 4; ++p) move(s[p], bright == 1, body[p], head[p]);
                const long n = pump_bytes(bright ? nullptr : &tick_us);
                sums[bright] += n;
                worst[bright] = std::max(worst[bright], n);
            }
        }
    }
    graph_done();
    const long restore = pump_bytes();
    stop = true;
    t.join();

    const double n = ticks * rounds;
    const Spread cells = spread(tick_us), full = spread(page_us);
    char line[400];
    const int len = std::snprintf(
        line, sizeof line,
        "%-15s first=%ld page=%ld tick8=%.1f worst8=%ld tick12=%.1f worst12=%ld leave=%ld "
        "us8=%.1f us8p99=%.1f usfull=%.1f usfullp99=%.1f\n",
        term, first, page, double(sums[0]) / n, worst[0], double(sums[1]) / n, worst[1], restore,
        cells.median, cells.p99, full.median, full.p99);
    ssize_t ignored = write(out, line, static_cast<std::size_t>(len));
    (void)ignored;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("Terminal refreshes on an 80 x 50 pty: bytes and microseconds\n");
    std::fflush(stdout);
    const char* terms[] = {"tmux-256color", "screen", "xterm-256color", "xterm"};
    for (const char* term : terms) {
        if (argc > 1 && std::string(argv[1]) != term) continue;
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = dup(STDOUT_FILENO);
            measure(term, out);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return 0;
}
