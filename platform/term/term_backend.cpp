// The terminal back end: mirrors the changed cells of the text screen to curses at the moments
// the program waits, and turns the terminal's keys into DOS keys.
#include "platform/term/term_backend.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/cp437.h"
#include "platform/textscreen.h"

namespace plat::term {

namespace {

namespace txt = plat::txt;

// DOS colour numbers 0..7 in curses' (ANSI) order: DOS 1 is blue, 4 red, 6 brown.
constexpr short DOS_TO_CURSES[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TermBackend final : public Backend {
public:
    void pump(int wait_ms) override;
};

TermBackend the_backend;
SCREEN* screen = nullptr;
std::atomic<bool> active{false};
termios saved_tty;
bool have_tty = false;

// What the signal handler writes to give the terminal back; built once, while curses runs, so
// that the handler itself only calls write, tcsetattr and _exit.
char restore_seq[256];
std::size_t restore_len = 0;

// Curses attribute and colour pair of each DOS text colour.
attr_t color_attr[16];
short color_pair[16];
// The attribute of the cell before in the order curses sends them (row by row, from pair 0,
// where curses leaves the terminal after each refresh); a blank cell takes it, since the colour
// of a blank does not show and a change of colour costs bytes.
attr_t pen_attr = A_NORMAL;
short pen_pair = 0;

bool too_small() { return LINES < txt::ROWS || COLS < txt::COLS; }

void use_utf8_locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    // Wide characters come out blank under a non-UTF-8 locale; C.UTF-8 is always there.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

// Colour pair 0 is light grey on black, DOS colour 7: the colour the terminal is left in after
// every refresh, so blanks and grey text cost no colour change.
void set_up_colors() {
    const bool sixteen = has_colors() && start_color() == OK && COLORS >= 16 && COLOR_PAIRS > 16;
    const bool eight = !sixteen && has_colors() && COLORS >= 8 && COLOR_PAIRS > 8;
    for (int c = 0; c < 16; ++c) {
        const short base = DOS_TO_CURSES[c & 7];
        const bool bright = c >= 8;
        color_attr[c] = A_NORMAL;
        color_pair[c] = 0;
        if (sixteen) {
            if (c != 7) {
                color_pair[c] = static_cast<short>(c + 1);
                init_pair(color_pair[c], static_cast<short>(base + (bright ? 8 : 0)), COLOR_BLACK);
            }
        } else if (eight) {
            // Eight colours: the bright half is the normal half in bold, as most terminals show.
            if ((c & 7) != 7) {
                color_pair[c] = static_cast<short>((c & 7) + 1);
                init_pair(color_pair[c], base, COLOR_BLACK);
            }
            if (bright) color_attr[c] = A_BOLD;
        } else if (bright) {
            color_attr[c] = A_BOLD;
        }
    }
}

// Appends a terminfo string, without its padding delays ("$<5>"), which a terminal emulator
// does not need.
void add_cap(const char* name) {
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
        if (restore_len < sizeof restore_seq) restore_seq[restore_len++] = *s;
    }
}

// The terminal's own strings for normal colours, a visible cursor, the keypad in its normal
// mode and the main screen back.
void build_restore_seq() {
    restore_len = 0;
    for (const char* cap : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) add_cap(cap);
}

extern "C" void on_signal(int sig) {
    if (active.exchange(false)) {
        ssize_t ignored = ::write(STDOUT_FILENO, restore_seq, restore_len);
        (void)ignored;
        if (have_tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_tty);
    }
    _exit(128 + sig);
}

void catch_signals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigfillset(&sa.sa_mask);
    // SIGABRT: a failed assertion or an abort gives the terminal back too.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) sigaction(sig, &sa, nullptr);
}

void put_cell(int col, int row) {
    const txt::Cell c = txt::cell(col, row);
    const bool blank = c.color == 0 || c.ch == 0 || c.ch == ' ' || c.ch == 255;
    wchar_t text[2] = {blank ? L' ' : static_cast<wchar_t>(cp437_to_unicode(c.ch)), 0};
    if (!blank) {
        pen_attr = color_attr[c.color];
        pen_pair = color_pair[c.color];
    }
    cchar_t cc;
    setcchar(&cc, text, pen_attr, pen_pair, nullptr);
    mvwadd_wchnstr(stdscr, row - 1, col - 1, &cc, 1);
}

// Hands the changed cells to curses, which sends only what differs from the terminal.
void show() {
    if (txt::any_dirty()) {
        pen_attr = A_NORMAL;
        pen_pair = 0;
        for (int row = 1; row <= txt::ROWS; ++row)
            for (int col = 1; col <= txt::COLS; ++col)
                if (txt::dirty(col, row)) put_cell(col, row);
        txt::clear_dirty();
    }
    wnoutrefresh(stdscr);
    doupdate();
}

void repaint_all() {
    werase(stdscr);
    clearok(curscr, TRUE);
    txt::mark_all_dirty();
    show();
}

// Waits up to ms milliseconds (-1: without limit) for the terminal to have something to read,
// a resize included. A terminal that has gone away ends the program as a closed window does.
// The terminal counts as gone when it reports a hangup or an error, or has something to read
// that is nothing: its input has ended, or it was closed while the hangup signal was blocked.
void wait_input(int ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    int pending = 0;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) ||
        ioctl(STDIN_FILENO, FIONREAD, &pending) != 0 || pending == 0)
        plat::request_close();
}

// Shows what size is needed and waits until the terminal has it; then paints it afresh. Keys
// typed meanwhile are dropped: the player cannot see what they would do.
void wait_for_size() {
    while (too_small()) {
        char size[80];
        std::snprintf(size, sizeof size,
                      "This one has %d x %d. Please make it larger (Ctrl-C quits).", COLS, LINES);
        werase(stdscr);
        wattr_set(stdscr, color_attr[7], color_pair[7], nullptr);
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
    case KEY_HOME: case KEY_A1: return SC_HOME;
    case KEY_END: case KEY_C1: return SC_END;
    case KEY_PPAGE: case KEY_A3: return SC_PGUP;
    case KEY_NPAGE: case KEY_C3: return SC_PGDN;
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
            if (too_small())
                wait_for_size();
            else
                repaint_all();
        } else if (wch == KEY_BACKSPACE) {
            push_key(8);
        } else if (wch == KEY_ENTER) {
            push_key(13);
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

void TermBackend::pump(int wait_ms) {
    if (!active) return;
    if (too_small()) wait_for_size();
    // A terminal that has gone away is neither drawn on nor read again.
    if (plat::close_pending()) return;
    show();
    if (take_waiting_keys() || wait_ms <= 0) return;
    wait_input(wait_ms);
    if (!plat::close_pending()) take_waiting_keys();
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
    set_up_colors();
    build_restore_seq();
    active = true;
    plat::set_shutdown_hook(restore);
    plat::set_backend(&the_backend);
    // The first pump paints the whole screen.
    clearok(curscr, TRUE);
    txt::mark_all_dirty();
}

void restore() {
    if (!active.exchange(false)) return;
    endwin();
    if (plat::backend() == &the_backend) plat::set_backend(nullptr);
}

}  // namespace plat::term
