// Watches the real programs from outside.
//
//   probe start-gfx GAME-DIR N   time from starting coilgfx to its main menu on the X server in
//                                $DISPLAY: the clock stops when the whole screen shows the
//                                menu's final picture, taken once from a start before the timed
//                                ones (the server should run with a black root window, -br, at
//                                the size of the mode)
//   probe quit-gfx GAME-DIR N    time from asking coilgfx to close its window (the close message
//                                a window manager sends) at the main menu to the end of the
//                                program, its settings saved
//   probe start-txt GAME-DIR N   the same for coiltxt on an 80 x 50 pseudo-terminal (TERM
//                                tmux-256color): the clock stops at the last byte of the refresh
//                                that shows the menu
//   probe txt-game GAME-DIR S    bytes coiltxt writes per second while a game runs: '1' starts
//                                it, 'x' (nobody's key) takes it out of the pause, and after two
//                                seconds the bytes of S seconds are counted; then the median
//                                and the 99th percentile of how far the time between two
//                                refreshes (one a tick) is from the median, in milliseconds,
//                                and the snakes alive on the average refresh (the players
//                                whose bright head is on the screen the bytes draw)
//
// The start modes print the median, the 99th percentile, the fastest and the slowest of N
// starts in milliseconds; txt-game prints bytes per second, the two spreads and the snakes
// alive. Each program is ended with SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef COIL_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/shm.h>
#endif

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "probe: %s\n", why.c_str());
    std::exit(1);
}

// Ends a started program: SIGTERM, and SIGKILL when it does not go within five seconds.
void end(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

[[noreturn]] void exec_in(const std::string& dir, const char* program) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
}

// coiltxt on a pseudo-terminal of its own.
struct Pty {
    pid_t pid;
    int master;
};

Pty start_coiltxt(const std::string& dir) {
    winsize ws{};
    ws.ws_row = 50;
    ws.ws_col = 80;
    Pty p{-1, -1};
    p.pid = forkpty(&p.master, nullptr, nullptr, &ws);
    if (p.pid < 0) fail("forkpty failed");
    if (p.pid == 0) {
        setenv("TERM", "tmux-256color", 1);
        exec_in(dir, "./coiltxt");
    }
    return p;
}

// The 80 x 50 screen that coiltxt's bytes draw, as far as a game needs it: cursor addresses and
// moves, line feeds and backspaces, the foreground colour, and the characters written. Enough
// to count the snakes' heads, which bright heads show as blocks in the bright body colours.
class TermScreen {
public:
    void feed(const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) byte(static_cast<unsigned char>(p[i]));
    }
    // The snakes on the screen: each player's head is a block (whole, or shaded while immune)
    // in the bright form of its colour: magenta, green, red, yellow. A double-headed snake
    // shows that colour at both ends and still counts once.
    int snakes() const {
        bool seen[100] = {};
        for (const Cell& c : cells_)
            if (c.ch == 0x2588 || c.ch == 0x2592) seen[c.fg] = true;
        return seen[95] + seen[92] + seen[91] + seen[93];
    }

private:
    struct Cell {
        char32_t ch = ' ';
        int fg = 0;
    };
    static constexpr int COLS = 80, ROWS = 50;

    void byte(unsigned char b) {
        if (state_ == ESC) {
            state_ = b == '[' ? CSI : PLAIN;
            params_.clear();
            // The one-character sequences of terminfo: up a row (cuu1), next line, save and
            // restore the cursor.
            if (b == 'M') row_ = std::max(row_ - 1, 0);
            else if (b == 'E') col_ = 0, row_ = std::min(row_ + 1, ROWS - 1);
            else if (b == '7') saved_row_ = row_, saved_col_ = col_;
            else if (b == '8') row_ = saved_row_, col_ = saved_col_;
            return;
        }
        if (state_ == CSI) {
            if (b < 0x40) {
                params_ += static_cast<char>(b);
                return;
            }
            state_ = PLAIN;
            csi(static_cast<char>(b));
            return;
        }
        if (left_ > 0) {
            ch_ = (ch_ << 6) | (b & 0x3F);
            if (--left_ == 0) put(ch_);
            return;
        }
        if (b == 0x1b) state_ = ESC;
        else if (b == '\r') col_ = 0;
        else if (b == '\n') row_ = std::min(row_ + 1, ROWS - 1);
        else if (b == '\b') col_ = std::max(col_ - 1, 0);
        else if (b >= 0xF0) ch_ = b & 0x07, left_ = 3;
        else if (b >= 0xE0) ch_ = b & 0x0F, left_ = 2;
        else if (b >= 0xC0) ch_ = b & 0x1F, left_ = 1;
        else if (b >= 0x20) put(b);
    }
    std::vector<int> numbers() const {
        std::vector<int> v{0};
        for (char c : params_) {
            if (c == ';') v.push_back(0);
            else if (c >= '0' && c <= '9') v.back() = v.back() * 10 + (c - '0');
        }
        return v;
    }
    void csi(char final) {
        const std::vector<int> v = numbers();
        const int n = std::max(v[0], 1);
        switch (final) {
        case 'H':
        case 'f':
            row_ = std::clamp(n - 1, 0, ROWS - 1);
            col_ = std::clamp((v.size() > 1 ? std::max(v[1], 1) : 1) - 1, 0, COLS - 1);
            break;
        case 'A': row_ = std::max(row_ - n, 0); break;
        case 'B': row_ = std::min(row_ + n, ROWS - 1); break;
        case 'C': col_ = std::min(col_ + n, COLS - 1); break;
        case 'D': col_ = std::max(col_ - n, 0); break;
        case 'G': col_ = std::clamp(n - 1, 0, COLS - 1); break;
        case 'd': row_ = std::clamp(n - 1, 0, ROWS - 1); break;
        case 'J':
            std::fill(cells_.begin() + (v[0] == 2 ? 0 : row_ * COLS + col_), cells_.end(), Cell{});
            break;
        case 'K':
            std::fill(cells_.begin() + row_ * COLS + col_, cells_.begin() + (row_ + 1) * COLS,
                      Cell{});
            break;
        case 'm':
            for (int x : v)
                if (x == 0 || x == 39) fg_ = 0;
                else if ((x >= 30 && x <= 37) || (x >= 90 && x <= 97)) fg_ = x;
            break;
        default: break;
        }
    }
    void put(char32_t c) {
        cells_[static_cast<std::size_t>(row_ * COLS + col_)] = Cell{c, fg_};
        if (col_ < COLS - 1) ++col_;
    }

    enum { PLAIN, ESC, CSI } state_ = PLAIN;
    std::string params_;
    char32_t ch_ = 0;
    int left_ = 0;
    int row_ = 0, col_ = 0, fg_ = 0;
    int saved_row_ = 0, saved_col_ = 0;
    std::vector<Cell> cells_ = std::vector<Cell>(COLS * ROWS);
};

// Reads what arrives until the text has been seen and nothing more came for quiet_ms; returns
// the time of the last byte since t0 (ms) and adds the bytes read to *count when given.
double read_until_quiet(int fd, const char* text, int quiet_ms, clock_type::time_point t0,
                        long* count = nullptr, TermScreen* screen = nullptr) {
    std::string seen;
    double last = -1;
    char buf[8192];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, quiet_ms) > 0) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) fail("coiltxt ended early");
            last = ms_since(t0);
            seen.append(buf, static_cast<std::size_t>(n));
            if (count) *count += n;
            if (screen) screen->feed(buf, static_cast<std::size_t>(n));
        } else if (seen.find(text) != std::string::npos) {
            return last;
        } else if (ms_since(t0) > 10000) {
            fail(std::string("coiltxt did not show \"") + text + "\" within 10 s");
        }
    }
}

void send(int fd, char c) {
    if (write(fd, &c, 1) != 1) fail("cannot type into the terminal");
}

#ifdef COIL_HAVE_X11
// The whole screen of the X server, read through shared memory: one read costs about as much
// as the single pixel did over the connection, so the clock's resolution stays fine.
class ScreenImage {
public:
    explicit ScreenImage(Display* d) : d_(d) {
        const int s = DefaultScreen(d);
        img_ = XShmCreateImage(d, DefaultVisual(d, s), static_cast<unsigned>(DefaultDepth(d, s)),
                               ZPixmap, nullptr, &shm_, static_cast<unsigned>(DisplayWidth(d, s)),
                               static_cast<unsigned>(DisplayHeight(d, s)));
        if (!img_) fail("no shared-memory image of the screen");
        shm_.shmid = shmget(
            IPC_PRIVATE,
            static_cast<std::size_t>(img_->bytes_per_line) * static_cast<std::size_t>(img_->height),
            IPC_CREAT | 0600);
        if (shm_.shmid < 0) fail("no shared memory for the screen");
        shm_.shmaddr = img_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        if (!XShmAttach(d, &shm_)) fail("the X server does not share memory");
        XSync(d, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);
    }
    ~ScreenImage() {
        XShmDetach(d_, &shm_);
        XDestroyImage(img_);
        shmdt(shm_.shmaddr);
    }
    ScreenImage(const ScreenImage&) = delete;
    ScreenImage& operator=(const ScreenImage&) = delete;

    void grab() {
        if (!XShmGetImage(d_, DefaultRootWindow(d_), img_, 0, 0, AllPlanes))
            fail("cannot read the screen");
    }
    std::string picture() const { return {img_->data, size()}; }
    bool shows(const std::string& p) const {
        return p.size() == size() && std::memcmp(p.data(), img_->data, size()) == 0;
    }
    unsigned long pixel(int x, int y) const { return XGetPixel(img_, x, y) & 0xFFFFFF; }

private:
    std::size_t size() const {
        return static_cast<std::size_t>(img_->bytes_per_line) *
               static_cast<std::size_t>(img_->height);
    }
    Display* d_;
    XImage* img_ = nullptr;
    XShmSegmentInfo shm_{};
};

// The pixel of the first letter of the main menu's first line, white on the menu.
constexpr int PROBE_X = 8, PROBE_Y = 10;

// Waits until the screen of the previous start is gone.
void wait_screen_clear(ScreenImage& s) {
    const auto wait0 = clock_type::now();
    for (s.grab(); s.pixel(PROBE_X, PROBE_Y) != 0; s.grab()) {
        if (ms_since(wait0) > 5000) fail("the screen does not clear");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// coilgfx started in dir, its output thrown away.
pid_t spawn_gfx(const std::string& dir) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        exec_in(dir, "./coilgfx");
    }
    return pid;
}

// The main menu as the screen shows it when coilgfx has drawn all of it: the picture once the
// menu's first letter is lit and nothing has changed for half a second.
std::string menu_picture(ScreenImage& s, const std::string& dir) {
    wait_screen_clear(s);
    const auto t0 = clock_type::now();
    const pid_t pid = spawn_gfx(dir);
    for (s.grab(); s.pixel(PROBE_X, PROBE_Y) != 0xFFFFFF; s.grab()) {
        if (ms_since(t0) > 10000) fail("no main menu on the screen within 10 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string last = s.picture();
    auto still = clock_type::now();
    while (ms_since(still) < 500) {
        if (ms_since(t0) > 20000) fail("the main menu does not hold still");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        s.grab();
        if (!s.shows(last)) {
            last = s.picture();
            still = clock_type::now();
        }
    }
    end(pid);
    return last;
}

double start_gfx(ScreenImage& s, const std::string& dir, const std::string& menu) {
    wait_screen_clear(s);
    const auto t0 = clock_type::now();
    const pid_t pid = spawn_gfx(dir);
    double t = -1;
    while (t < 0) {
        s.grab();
        if (s.shows(menu)) t = ms_since(t0);
        else if (ms_since(t0) > 10000) fail("no whole main menu on the screen within 10 s");
        else if (waitpid(pid, nullptr, WNOHANG) == pid) fail("coilgfx ended before its menu");
    }
    end(pid);
    return t;
}

// The window named coilgfx, searched through the whole tree (a window manager puts it into a
// frame of its own); 0 when there is none.
Window find_window(Display* d, Window w) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool ours = std::strcmp(name, "coilgfx") == 0;
        XFree(name);
        if (ours) return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = find_window(d, kids[i]);
        if (kids) XFree(kids);
    }
    return found;
}

double quit_gfx(Display* d, ScreenImage& s, const std::string& dir, const std::string& menu) {
    wait_screen_clear(s);
    const pid_t pid = spawn_gfx(dir);
    const auto t0 = clock_type::now();
    for (s.grab(); !s.shows(menu); s.grab()) {
        if (ms_since(t0) > 10000) fail("no main menu on the screen within 10 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const Window w = find_window(d, DefaultRootWindow(d));
    if (!w) fail("no window named coilgfx");
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const auto t1 = clock_type::now();
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    for (;;) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return ms_since(t1);
        if (ms_since(t1) > 5000) {
            end(pid);
            fail("coilgfx did not end within 5 s of the close");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
#endif

double start_txt(const std::string& dir) {
    const auto t0 = clock_type::now();
    const Pty p = start_coiltxt(dir);
    // The menu is one refresh: its last byte before a quiet spell ends it.
    const double t = read_until_quiet(p.master, "Press the number", 300, t0);
    end(p.pid);
    close(p.master);
    return t;
}

struct GameFigures {
    double bytes_per_s, spread_median, spread_p99, alive;
};

GameFigures txt_game(const std::string& dir, double seconds) {
    const auto t0 = clock_type::now();
    const Pty p = start_coiltxt(dir);
    read_until_quiet(p.master, "Press the number", 300, t0);
    send(p.master, '1');
    TermScreen screen;
    read_until_quiet(p.master, "\u2514", 300, t0, nullptr, &screen);  // the frame's corner
    send(p.master, 'x');
    long bytes = 0;
    long alive = 0, refreshes = 0;
    char buf[8192];
    const auto run = clock_type::now();
    bool counting = false;
    std::vector<double> arrivals;
    arrivals.reserve(static_cast<std::size_t>(seconds * 200) + 16);
    for (;;) {
        const double t = ms_since(run) / 1000;
        if (!counting && t >= 2) {
            counting = true;
            bytes = 0;
        }
        if (t >= 2 + seconds) break;
        pollfd q{p.master, POLLIN, 0};
        if (poll(&q, 1, 50) > 0) {
            const ssize_t n = read(p.master, buf, sizeof buf);
            if (n <= 0) fail("coiltxt ended during the game");
            bytes += n;
            screen.feed(buf, static_cast<std::size_t>(n));
            if (counting) {
                arrivals.push_back(ms_since(run));
                alive += screen.snakes();
                ++refreshes;
            }
        }
    }
    end(p.pid);
    close(p.master);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < arrivals.size(); ++i) gaps.push_back(arrivals[i] - arrivals[i - 1]);
    if (gaps.empty()) fail("no refreshes during the game");
    std::sort(gaps.begin(), gaps.end());
    const double typical = gaps[gaps.size() / 2];
    std::vector<double> off;
    for (double g : gaps) off.push_back(std::abs(g - typical));
    std::sort(off.begin(), off.end());
    return {static_cast<double>(bytes) / seconds, off[off.size() / 2],
            off[std::min(off.size() - 1, off.size() * 99 / 100)],
            static_cast<double>(alive) / static_cast<double>(refreshes)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) fail("usage: probe start-gfx|quit-gfx|start-txt|txt-game GAME-DIR N");
    const std::string mode = argv[1], dir = argv[2];
    const int n = std::atoi(argv[3]);
    std::vector<double> ms;
    if (mode == "txt-game") {
        const GameFigures f = txt_game(dir, std::atof(argv[3]));
        std::printf("%.1f %.3f %.3f %.3f\n", f.bytes_per_s, f.spread_median, f.spread_p99, f.alive);
        return 0;
    }
    if (mode == "start-txt") {
        for (int i = 0; i < n; ++i) ms.push_back(start_txt(dir));
    } else if (mode == "start-gfx" || mode == "quit-gfx") {
#ifdef COIL_HAVE_X11
        Display* d = XOpenDisplay(nullptr);
        if (!d) fail("no X display");
        {
            ScreenImage s(d);
            const std::string menu = menu_picture(s, dir);
            for (int i = 0; i < n; ++i)
                ms.push_back(mode == "start-gfx" ? start_gfx(s, dir, menu)
                                                 : quit_gfx(d, s, dir, menu));
        }
        XCloseDisplay(d);
#else
        fail("built without X11");
#endif
    } else {
        fail("mode is start-gfx, quit-gfx, start-txt or txt-game");
    }
    std::sort(ms.begin(), ms.end());
    const std::size_t p99 = std::min(ms.size() - 1, (ms.size() * 99 + 99) / 100 - 1);
    std::printf("%.1f %.1f %.1f %.1f\n", ms[ms.size() / 2], ms[p99], ms.front(), ms.back());
    return 0;
}
