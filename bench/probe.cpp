// Watches the real programs from outside.
//
//   probe start-gfx GAME-DIR N   time from starting coilgfx to its main menu on the X server in
//                                $DISPLAY: the clock stops when the menu's first letter is lit
//                                (the server should run with a black root window, -br, at the
//                                size of the mode)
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
//                                refreshes (one a tick) is from the median, in milliseconds
//
// The start modes print the median, the 99th percentile, the fastest and the slowest of N
// starts in milliseconds; txt-game prints bytes per second and the two spreads. Each program is
// ended with SIGTERM.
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

// Reads what arrives until the text has been seen and nothing more came for quiet_ms; returns
// the time of the last byte since t0 (ms) and adds the bytes read to *count when given.
double read_until_quiet(int fd, const char* text, int quiet_ms, clock_type::time_point t0,
                        long* count = nullptr) {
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
// The pixel of the first letter of the main menu's first line, white on the menu.
constexpr int PROBE_X = 8, PROBE_Y = 10;

unsigned long probe(Display* d) {
    XImage* img = XGetImage(d, DefaultRootWindow(d), PROBE_X, PROBE_Y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

// Waits until the screen of the previous start is gone.
void wait_screen_clear(Display* d) {
    const auto wait0 = clock_type::now();
    while (probe(d) != 0) {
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

double start_gfx(Display* d, const std::string& dir) {
    wait_screen_clear(d);
    const auto t0 = clock_type::now();
    const pid_t pid = spawn_gfx(dir);
    double t = -1;
    while (t < 0) {
        if (probe(d) == 0xFFFFFF) t = ms_since(t0);
        else if (ms_since(t0) > 10000) fail("no main menu on the screen within 10 s");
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

double quit_gfx(Display* d, const std::string& dir) {
    wait_screen_clear(d);
    const pid_t pid = spawn_gfx(dir);
    const auto t0 = clock_type::now();
    while (probe(d) != 0xFFFFFF) {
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
    double bytes_per_s, spread_median, spread_p99;
};

GameFigures txt_game(const std::string& dir, double seconds) {
    const auto t0 = clock_type::now();
    const Pty p = start_coiltxt(dir);
    read_until_quiet(p.master, "Press the number", 300, t0);
    send(p.master, '1');
    read_until_quiet(p.master, "\u2514", 300, t0);  // the frame's bottom left corner
    send(p.master, 'x');
    long bytes = 0;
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
            if (counting) arrivals.push_back(ms_since(run));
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
            off[std::min(off.size() - 1, off.size() * 99 / 100)]};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) fail("usage: probe start-gfx|quit-gfx|start-txt|txt-game GAME-DIR N");
    const std::string mode = argv[1], dir = argv[2];
    const int n = std::atoi(argv[3]);
    std::vector<double> ms;
    if (mode == "txt-game") {
        const GameFigures f = txt_game(dir, std::atof(argv[3]));
        std::printf("%.1f %.3f %.3f\n", f.bytes_per_s, f.spread_median, f.spread_p99);
        return 0;
    }
    if (mode == "start-txt") {
        for (int i = 0; i < n; ++i) ms.push_back(start_txt(dir));
    } else if (mode == "start-gfx" || mode == "quit-gfx") {
#ifdef COIL_HAVE_X11
        Display* d = XOpenDisplay(nullptr);
        if (!d) fail("no X display");
        for (int i = 0; i < n; ++i)
            ms.push_back(mode == "start-gfx" ? start_gfx(d, dir) : quit_gfx(d, dir));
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
