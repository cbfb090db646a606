// Bytes the terminal back end sends per refresh: the whole screen, and the few cells that four
// snakes change per tick. The back end runs on a pseudo-terminal of 80 x 50 whose other end
// counts what arrives; each terminal type runs in a child process of its own.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "display/display.h"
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

// Keeps the pty from filling up while curses writes a large refresh.
void reader() {
    while (!stop) {
        pollfd p{master_fd, POLLIN, 0};
        if (poll(&p, 1, 5) > 0) {
            std::lock_guard<std::mutex> g(count_lock);
            drain();
        }
    }
}

// Bytes sent by one pump; everything written before it returns is on the pty by then.
long pump_bytes() {
    plat::pump(0);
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
        FILLCOLOR(body);
        SQUARE(s.x, s.y);
    }
    s.x += s.dx;
    s.y += s.dy;
    FILLCOLOR(bright_head ? head : body);
    SQUARE(s.x, s.y);
    FILLCOLOR(0);
    SQUARE(s.tx, s.ty);
    s.tx += s.dx;
    s.ty += s.dy;
}

void place(Snake& s, int body) {
    FILLCOLOR(body);
    for (int i = 0; i < s.len; ++i) SQUARE(s.tx + i * s.dx, s.ty + i * s.dy);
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

    // A menu page: every row rewritten in green.
    CLR(1);
    for (int r = 0; r < 49; ++r) WRTLN(std::string(78, static_cast<char>('A' + r % 26)));
    const long page = pump_bytes();

    const int body[5] = {0, 5, 2, 4, 6}, head[5] = {0, 13, 10, 12, 14};
    long sums[2] = {0, 0}, worst[2] = {0, 0};
    const int ticks = 30;
    for (int bright = 0; bright < 2; ++bright) {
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
            const long n = pump_bytes();
            sums[bright] += n;
            worst[bright] = std::max(worst[bright], n);
        }
    }
    GRAPH_DONE();
    const long restore = pump_bytes();
    stop = true;
    t.join();

    char line[400];
    const int n = std::snprintf(
        line, sizeof line,
        "%-15s first screen %5ld | menu page %5ld | 4 snakes, 8 cells: %5.1f per tick "
        "(%4.1f per snake, worst %ld) | bright heads, 12 cells: %5.1f (%4.1f per snake) | "
        "leaving %ld\n",
        term, first, page, double(sums[0]) / ticks, double(sums[0]) / ticks / 4, worst[0],
        double(sums[1]) / ticks, double(sums[1]) / ticks / 4, restore);
    ssize_t ignored = write(out, line, static_cast<std::size_t>(n));
    (void)ignored;
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("Bytes written to the terminal per refresh (80 x 50 pty)\n");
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
