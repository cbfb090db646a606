// The terminal back end: sends the changed cells of the text screen to the terminal at the
// moments the program waits (through the painter), and turns the terminal's keys into DOS keys.
#include "platform/term/term_backend.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/colours.h"
#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/term/painter.h"
#include "platform/textscreen.h"

namespace plat::term {

namespace {

namespace txt = plat::txt;

class TermBackend final : public Backend {
public:
    void pump(int wait_ms) override;
    void pump_until(deadline_clock::time_point deadline) override;
    void title(const char* text) override;
};

TermBackend the_backend;
SCREEN* screen = nullptr;
std::atomic<bool> active{false};
termios saved_tty;
bool have_tty = false;
// The terminal is cleared and painted whole at the first pump.
bool fresh = true;
// A resize and a hangup are signalled only inside the waits.
sigset_t wait_mask;
// The terminal's input, watched by epoll: a sleep on it then costs the kernel no look at the
// terminal each time, as poll's does. -1 where epoll cannot watch it (ppoll then).
int watch = -1;
// When the terminal last had nothing to read. A pump that comes right after that (the one
// after a delay) need not ask again.
deadline_clock::time_point quiet_since{};
constexpr auto QUIET_FOR = std::chrono::milliseconds(1);

// What the signal handlers write to give the terminal back, and to take it again after a stop;
// built once, while curses runs, so that the handlers themselves only call write, tcsetattr,
// sigaction and raise (and _exit).
struct Seq {
    char s[256];
    std::size_t len = 0;
};
Seq restore_seq, resume_seq;
// The terminal's mode while the game runs, set again when it goes on after a stop.
termios prog_tty;
bool have_prog_tty = false;
// The terminal's contents may have been lost (the program was stopped and has gone on): the
// next pump paints the whole picture again.
std::atomic<bool> lost{false};

// The terminal's title, where terminfo says it has one: a status line (hs, with tsl and fsl),
// or a title string of a terminal without one (the extended TS, ended by fsl or BEL). Nothing
// is sent to a terminal that has neither, so that no stray characters appear. Once a title
// was set, the terminal's own string for leaving the status line (dsl) goes with the restore.
std::string title_start, title_end;
bool titled = false;

const char* string_cap(const char* name) {
    const char* s = tigetstr(name);
    return s && s != reinterpret_cast<const char*>(-1) ? s : nullptr;
}

void find_title_caps() {
    title_start.clear();
    title_end.clear();
    const char* tsl = string_cap("tsl");
    const char* fsl = string_cap("fsl");
    if (tigetflag("hs") > 0 && tsl && fsl) {
        if (const char* t = tiparm(tsl, 0)) title_start = t;
        title_end = fsl;
    } else if (const char* ts = string_cap("TS")) {
        title_start = ts;
        title_end = fsl ? fsl : "\a";
    }
}

void write_all(const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

bool too_small() { return LINES < txt::ROWS || COLS < txt::COLS; }

void use_utf8_locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    // Wide characters come out blank under a non-UTF-8 locale; C.UTF-8 is always there.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

// How the sixteen DOS colours can be shown: as themselves, as eight colours with the bright
// half in bold, or in bold alone.
painter::Colors colors() {
    if (!has_colors() || start_color() != OK) return painter::Colors::none;
    if (COLORS >= plat::COLOURS) return painter::Colors::sixteen;
    return COLORS >= 8 ? painter::Colors::eight : painter::Colors::none;
}

// Appends a terminfo string, without its padding delays ("$<5>"), which a terminal emulator
// does not need.
void add_cap(Seq& q, const char* name) {
    const char* s = tigetstr(name);
    if (!s || s == reinterpret_cast<const char*>(-1)) return;
    for (; *s; ++s) {
        if (s[0] == '$' && s[1] == '<') {
            const char* end = std::strchr(s, '>');
            if (end) {
                s = end;
                continue;
            }
        }
        if (q.len < sizeof q.s) q.s[q.len++] = *s;
    }
}

// The terminal's own strings for normal colours, a visible cursor, the keypad in its normal
// mode and the main screen back; and for the way back into the game: its own screen, the
// keypad sending its keys, the cursor hidden.
void build_restore_seq() {
    restore_seq.len = resume_seq.len = 0;
    for (const char* cap : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) add_cap(restore_seq, cap);
    for (const char* cap : {"smcup", "smkx", "civis"}) add_cap(resume_seq, cap);
}

void put_seq(const Seq& q) {
    ssize_t ignored = ::write(STDOUT_FILENO, q.s, q.len);
    (void)ignored;
}

extern "C" void on_signal(int sig) {
    // The terminal hung up, or the program is asked to end (only ever inside a wait): acted on
    // when the wait ends, as a closed terminal is, so that a game under way is saved (and a
    // host's clients told its end); the program still ends with 128 + the signal.
    if ((sig == SIGHUP || sig == SIGTERM) && active) {
        if (sig == SIGHUP) plat::request_hangup();
        else plat::request_terminate();
        return;
    }
    if (active.exchange(false)) {
        put_seq(restore_seq);
        if (have_tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_tty);
    }
    _exit(128 + sig);
}

extern "C" void on_stop(int);

void catch_stop() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
}

// Ctrl-Z: the terminal is given back as at the end, the program stops; when it goes on (fg),
// the terminal is taken again and the whole picture painted anew at the next pump, since the
// shell may have written anything over it.
extern "C" void on_stop(int) {
    const int saved_errno = errno;
    const bool running = active;
    if (running) {
        put_seq(restore_seq);
        if (have_tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_tty);
    }
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);
    // Stopped here until continued.
    catch_stop();
    if (running && active) {
        if (have_prog_tty) tcsetattr(STDIN_FILENO, TCSADRAIN, &prog_tty);
        put_seq(resume_seq);
        lost = true;
    }
    errno = saved_errno;
}

// Stopped and continued from outside (SIGSTOP, SIGCONT): the terminal may have been used
// meanwhile.
extern "C" void on_continue(int) {
    if (active) lost = true;
}

void catch_signals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigfillset(&sa.sa_mask);
    // SIGABRT: a failed assertion or an abort gives the terminal back too.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) sigaction(sig, &sa, nullptr);
    // Ours before curses starts, so that curses leaves the stop to us; a stop the program was
    // started to ignore stays ignored.
    struct sigaction old;
    if (sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) catch_stop();
    sa.sa_handler = on_continue;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCONT, &sa, nullptr);
}

// Clears the terminal and paints every cell. Curses is told that its own picture stays blank,
// so that it neither clears the terminal itself (cell by cell on some terminals) nor finds its
// screen changed when it reads a key.
void repaint_all() {
    painter::park();
    werase(stdscr);
    clearok(stdscr, FALSE);
    clearok(newscr, FALSE);
    clearok(curscr, FALSE);
    wnoutrefresh(stdscr);
    doupdate();
    fresh = false;
    painter::resize(LINES, COLS);
    painter::clear();
    txt::mark_all_dirty();
    painter::paint();
}

// Waits up to timeout (none: without limit) for the terminal to have something to read, or a
// resize; says whether either came. A terminal that has gone away ends the program as a
// closed window does. The terminal counts as gone when it reports a hangup or an error, or has
// something to read that is nothing: its input has ended, or it was closed while the hangup
// signal was blocked.
// The extra descriptor of the wait (network play), as the epoll set has it; the last wait
// ended for its traffic alone, which asked for no wakeup.
int watched_extra = -1;
bool extra_only = false;

void follow_extra_fd() {
    const int fd = plat::wait_fd();
    if (watch < 0 || fd == watched_extra) return;
    if (watched_extra >= 0) epoll_ctl(watch, EPOLL_CTL_DEL, watched_extra, nullptr);
    watched_extra = -1;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    if (fd >= 0 && epoll_ctl(watch, EPOLL_CTL_ADD, fd, &e) == 0) watched_extra = fd;
}

bool wait_input(const timespec* timeout) {
    extra_only = false;
    int n = -1;
    bool readable = false, hangup = false, extra = false;
    follow_extra_fd();
    if (watch >= 0) {
        epoll_event e[2]{};
        n = epoll_pwait2(watch, e, 2, timeout, &wait_mask);
        if (n < 0 && errno == ENOSYS) {
            close(watch);
            watch = -1;
            watched_extra = -1;
        }
        for (int i = 0; i < n; ++i) {
            if (watched_extra >= 0 && e[i].data.fd == watched_extra) {
                extra = true;
                continue;
            }
            readable = readable || (e[i].events & EPOLLIN);
            hangup = hangup || (e[i].events & (EPOLLHUP | EPOLLERR));
        }
    }
    if (watch < 0) {
        pollfd p[2]{{STDIN_FILENO, POLLIN, 0}, {plat::wait_fd(), POLLIN, 0}};
        n = ppoll(p, 2, timeout, &wait_mask);
        readable = n > 0 && (p[0].revents & POLLIN);
        hangup = n > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL));
        extra = n > 0 && (p[1].revents & POLLIN);
    }
    if (n == 0) quiet_since = deadline_clock::now();
    if (n <= 0) return n < 0 && errno == EINTR;
    if (extra) {
        // Network traffic: taken now; the wait ends if the watcher asks for it or the terminal
        // has input too.
        const bool wake = plat::wait_fd_ready();
        if (!readable && !hangup) {
            extra_only = !wake;
            return wake;
        }
    }
    int pending = 0;
    if (hangup || !readable || ioctl(STDIN_FILENO, FIONREAD, &pending) != 0 || pending == 0)
        plat::request_close();
    return true;
}

bool wait_input(int ms) {
    const timespec t{ms / 1000, (ms % 1000) * 1000000L};
    return wait_input(&t);
}

// Shows what size is needed and waits until the terminal has it; then paints it afresh. Keys
// typed meanwhile are dropped: the player cannot see what they would do.
void wait_for_size() {
    lost = false;
    while (too_small()) {
        char size[80];
        std::snprintf(size, sizeof size,
                      "This one has %d x %d. Please make it larger (Ctrl-C quits).", COLS, LINES);
        painter::park();
        werase(stdscr);
        clearok(curscr, TRUE);
        wattr_set(stdscr, A_NORMAL, 0, nullptr);
        mvwaddstr(stdscr, 0, 0, "This game needs a terminal of at least 80 x 50 characters.");
        mvwaddstr(stdscr, 1, 0, size);
        wnoutrefresh(stdscr);
        doupdate();
        for (bool resized = false; !resized;) {
            if (plat::close_pending()) return;
            // Bounded, so that a resize signalled just before the wait is not missed for long.
            wait_input(250);
            wint_t wch;
            int kind;
            while ((kind = wget_wch(stdscr, &wch)) != ERR)
                if (kind == KEY_CODE_YES && wch == KEY_RESIZE) resized = true;
            // After a stop the words are shown again.
            if (lost.exchange(false)) break;
        }
    }
    repaint_all();
}

// PC scan code of a curses function key, 0 when the DOS keyboard has no such key.
uint8_t scan_code(wint_t key) {
    switch (key) {
    case KEY_UP: return SC_UP;
    case KEY_DOWN: return SC_DOWN;
    case KEY_LEFT: return SC_LEFT;
    case KEY_RIGHT: return SC_RIGHT;
    case KEY_HOME:
    case KEY_A1: return SC_HOME;
    case KEY_END:
    case KEY_C1: return SC_END;
    case KEY_PPAGE:
    case KEY_A3: return SC_PGUP;
    case KEY_NPAGE:
    case KEY_C3: return SC_PGDN;
    case KEY_IC: return SC_INS;
    case KEY_DC: return SC_DEL;
    case KEY_BTAB: return SC_BACKTAB;
    default:
        if (key >= static_cast<wint_t>(KEY_F(1)) && key <= static_cast<wint_t>(KEY_F(10)))
            return static_cast<uint8_t>(SC_F1 + (key - KEY_F(1)));
        return 0;
    }
}

void take_key(int kind, wint_t wch) {
    if (kind == KEY_CODE_YES) {
        if (wch == KEY_RESIZE) {
            if (too_small()) wait_for_size();
            else repaint_all();
        } else if (wch == KEY_BACKSPACE) {
            push_key(8);
        } else if (wch == KEY_ENTER) {
            push_key(CH_ENTER);
        } else if (uint8_t sc = scan_code(wch)) {
            push_extended(sc);
        }
        return;
    }
    if (wch == 0) {
        push_extended(3);  // Ctrl-@ (Ctrl-Space), which DOS gives as an extended key
    } else if (wch == 127) {
        push_key(8);  // the Backspace key of most terminals
    } else {
        const int c = unicode_to_cp437(static_cast<char32_t>(wch));
        if (c >= 0) push_key(static_cast<uint8_t>(c));
    }
}

bool take_waiting_keys() {
    bool any = false;
    wint_t wch;
    int kind;
    while ((kind = wget_wch(stdscr, &wch)) != ERR) {
        take_key(kind, wch);
        any = true;
    }
    return any;
}

// Brings the terminal up to date with the screen in memory; false when the terminal has gone
// away: it is then neither drawn on nor read again.
bool bring_up_to_date() {
    if (too_small()) wait_for_size();
    else if (fresh || lost.exchange(false)) repaint_all();
    if (plat::close_pending()) return false;
    painter::paint();
    return true;
}

void TermBackend::pump(int wait_ms) {
    if (!active || !bring_up_to_date()) return;
    if (wait_ms <= 0 && deadline_clock::now() - quiet_since < QUIET_FOR) return;
    if (wait_input(0) && !plat::close_pending() && take_waiting_keys()) return;
    if (wait_ms <= 0) return;
    // Network traffic that asks for no wakeup does not end the wait.
    const auto end = deadline_clock::now() + std::chrono::milliseconds(wait_ms);
    for (auto now = deadline_clock::now(); now < end; now = deadline_clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - now);
        const timespec t{static_cast<time_t>(left.count() / 1000000000),
                         static_cast<long>(left.count() % 1000000000)};
        if (wait_input(&t)) {
            if (!plat::close_pending()) take_waiting_keys();
            break;
        }
        if (!extra_only) break;
    }
    // Stopped during the wait: the picture is whole again before the program goes on.
    if (lost) bring_up_to_date();
}

void TermBackend::title(const char* text) {
    if (!active || title_start.empty()) return;
    if (!titled) {
        // The restore of a signal handler leaves the status line too; it is built while no
        // signal can come.
        sigset_t all, old;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old);
        add_cap(restore_seq, "dsl");
        sigprocmask(SIG_SETMASK, &old, nullptr);
        titled = true;
    }
    std::string s = title_start;
    // Printable ASCII only: a control character would end the title early.
    for (const char* c = text; *c; ++c) s += *c >= 32 && *c < 127 ? *c : '?';
    write_all(s + title_end);
}

void TermBackend::pump_until(deadline_clock::time_point deadline) {
    if (!active) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    if (!bring_up_to_date()) return;
    for (auto now = deadline_clock::now(); now < deadline && !plat::close_pending();
         now = deadline_clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
        const timespec t{static_cast<time_t>(left.count() / 1000000000),
                         static_cast<long>(left.count() % 1000000000)};
        if (wait_input(&t) && !plat::close_pending()) take_waiting_keys();
        if (lost && !bring_up_to_date()) return;
    }
}

// Flow control off, so that Ctrl-S cannot freeze the game in a write to the terminal; the
// change becomes part of the mode curses returns to, and leaves with the rest at the end.
void no_flow_control() {
    termios t;
    if (tcgetattr(STDIN_FILENO, &t) != 0) return;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
    def_prog_mode();
}

}  // namespace

void install() {
    if (screen) return;
    // Without a terminal on both sides there is nothing to show the game on and nobody to play
    // it: say so rather than wait for ever.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        plat::fatal(1, "standard input and output must be a terminal");
    use_utf8_locale();
    have_tty = tcgetattr(STDIN_FILENO, &saved_tty) == 0;
    // Ours before curses starts, so that curses leaves these signals to us.
    catch_signals();
    screen = newterm(nullptr, stdout, stdin);
    // A terminal that cannot place the cursor cannot show the screen.
    const char* cup = screen ? tigetstr("cup") : nullptr;
    if (!cup || cup == reinterpret_cast<const char*>(-1)) {
        if (screen) endwin();
        const char* t = std::getenv("TERM");
        plat::fatal(1, std::string("cannot use the terminal (TERM=") + (t ? t : "") + ")");
    }
    std::atexit(restore);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    wtimeout(stdscr, 0);
    set_escdelay(25);
    curs_set(0);
    leaveok(stdscr, TRUE);
    typeahead(-1);
    no_flow_control();
    have_prog_tty = tcgetattr(STDIN_FILENO, &prog_tty) == 0;
    painter::start(colors(), LINES, COLS);
    build_restore_seq();
    find_title_caps();
    titled = false;
    // A resize, a hangup and SIGTERM arrive only inside the waits: a resize cannot be missed
    // there, and the other two are acted on as soon as their wait ends.
    sigset_t in_waits;
    sigemptyset(&in_waits);
    for (int sig : {SIGWINCH, SIGHUP, SIGTERM}) sigaddset(&in_waits, sig);
    sigprocmask(SIG_BLOCK, &in_waits, &wait_mask);
    for (int sig : {SIGWINCH, SIGHUP, SIGTERM}) sigdelset(&wait_mask, sig);
    watch = epoll_create1(EPOLL_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN;
    if (watch >= 0 && epoll_ctl(watch, EPOLL_CTL_ADD, STDIN_FILENO, &e) != 0) {
        close(watch);
        watch = -1;
    }
    active = true;
    plat::set_shutdown_hook(restore);
    plat::set_backend(&the_backend);
    fresh = true;
}

void restore() {
    if (!active.exchange(false)) return;
    painter::park();
    endwin();
    if (titled) {
        if (const char* dsl = string_cap("dsl")) write_all(dsl);
    }
    if (plat::backend() == &the_backend) plat::set_backend(nullptr);
}

}  // namespace plat::term
