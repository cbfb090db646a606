// The terminal's picture of the text screen. It keeps a copy of what the terminal shows, so a
// cell is sent only when it differs, and it knows where the cursor is and which colour is set,
// so it moves by the shortest string the terminal offers (an absolute address, a relative move,
// or the very characters the cursor passes over) and changes the colour only when it must.
// Every string comes from terminfo, with its padding dropped: a terminal emulator needs none.
#include "platform/term/painter.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/colours.h"
#include "platform/cp437.h"
#include "platform/textscreen.h"

namespace plat::term::painter {

namespace {

namespace txt = plat::txt;
constexpr int ROWS = txt::ROWS, COLS = txt::COLS;

// One terminal string; len < 0 when the terminal has none.
struct Seq {
    int len = -1;
    char s[23];
};

bool has(const Seq& q) { return q.len >= 0; }

Seq from(const char* text) {
    Seq q;
    if (!text || text == reinterpret_cast<const char*>(-1)) return q;
    int n = 0;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            if (const char* end = std::strchr(p, '>')) {
                p = end;
                continue;
            }
        }
        if (n == static_cast<int>(sizeof q.s)) return Seq{};
        q.s[n++] = *p;
    }
    q.len = n;
    return q;
}

char* cap(const char* name) { return tigetstr(name); }
bool usable(const char* s) { return s && s != reinterpret_cast<const char*>(-1); }

Seq plain(const char* name) { return from(cap(name)); }
Seq with(const char* name, int a) {
    const char* s = cap(name);
    return usable(s) ? from(tiparm(s, a)) : Seq{};
}
Seq with(const char* name, int a, int b) {
    const char* s = cap(name);
    return usable(s) ? from(tiparm(s, a, b)) : Seq{};
}

// The strings, looked up once.
Seq cup[ROWS][COLS];
// Horizontal moves reach COLS cells: on a terminal wider than the screen the cursor may stand
// just right of the screen's last column, COLS cells from the first.
Seq cuf[COLS + 1], cub[COLS + 1], hpa[COLS];
Seq cuu[ROWS], cud[ROWS], vpa[ROWS];
Seq cuf1, cub1, cuu1, cud1, cr;
Seq sgr0, bold, op, black_bg, clear_screen;
Seq fg[COLOURS];        // the foreground of each DOS colour (none without colours)
bool fg_bold[COLOURS];  // shown in bold (the bright half without sixteen colours)
bool bottom_right_scrolls = false;
int term_rows = ROWS, term_cols = COLS;

// A DOS colour number in the terminal's (ANSI) order: DOS 1 is blue, 4 red, 6 brown.
constexpr int DOS_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The UTF-8 bytes of every CP437 character.
struct Glyph {
    uint8_t len;
    char s[4];
};
Glyph glyph[256];

// What the terminal shows in each cell: colour << 8 | character, BLANK for a blank, which
// shows the same in every colour, or UNKNOWN.
constexpr uint16_t BLANK = 0xFF20, UNKNOWN = 0xFFFF;
uint16_t shown[ROWS][COLS];

// The cursor (0-based) and the pen, when known.
bool at_known = false;
int at_row = 0, at_col = 0;
bool pen_known = false;
int pen_fg = -1;  // the DOS colour whose foreground is set, -1 none
bool pen_bold = false;

// Everything of one paint goes out in one write.
char out[1 << 16];
std::size_t out_len = 0;

void flush() {
    std::size_t done = 0;
    while (done < out_len) {
        const ssize_t n = ::write(STDOUT_FILENO, out + done, out_len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the terminal has gone; its hang-up ends the program
        done += static_cast<std::size_t>(n);
    }
    out_len = 0;
}

void put(const char* s, int len) {
    if (out_len + static_cast<std::size_t>(len) > sizeof out) flush();
    std::memcpy(out + out_len, s, static_cast<std::size_t>(len));
    out_len += static_cast<std::size_t>(len);
}
void put(const Seq& q) { put(q.s, q.len); }

uint16_t value(txt::Cell c) {
    const bool blank = c.color == 0 || c.ch == 0 || c.ch == ' ' || c.ch == 255;
    return blank ? BLANK : static_cast<uint16_t>(c.color << 8 | c.ch);
}

// Normal attributes on a black background: where the pen starts after anything unknown, and
// the only way out of bold.
void reset_pen() {
    put(sgr0);
    if (has(black_bg)) put(black_bg);
    pen_known = true;
    pen_fg = -1;
    pen_bold = false;
}

void set_pen(int color) {
    if (!pen_known || (pen_bold && !fg_bold[color])) reset_pen();
    if (fg_bold[color] && !pen_bold) {
        put(bold);
        pen_bold = true;
    }
    if (has(fg[color]) && pen_fg != color) {
        // Two colours with the same foreground differ in bold only.
        if (pen_fg < 0 || std::memcmp(fg[pen_fg].s, fg[color].s, fg[color].len) != 0 ||
            fg[pen_fg].len != fg[color].len)
            put(fg[color]);
    }
    pen_fg = color;
}

// The bytes that would rewrite cells [from, to) of a row as they are: blanks, or characters in
// the colour of the pen; -1 when any of them is something else.
int overwrite_cost(int row, int from, int to) {
    int cost = 0;
    for (int c = from; c < to; ++c) {
        const uint16_t v = shown[row][c];
        if (v == BLANK) {
            cost += 1;
        } else if (v != UNKNOWN && pen_known && (v >> 8) == pen_fg) {
            cost += glyph[v & 0xFF].len;
        } else {
            return -1;
        }
    }
    return cost;
}

// The ways of moving one way: a string, or the string of one step repeated.
struct Way {
    const Seq* seq = nullptr;
    int times = 0;
    int cost = 0;
};

void consider(Way& best, const Seq& q, int times = 1) {
    if (!has(q)) return;
    const int cost = q.len * times;
    if (!best.seq || cost < best.cost) best = Way{&q, times, cost};
}

// The cheap relative moves by d cells (not 0) along one way: the move by n cells at once
// (more[n] or less[n]), or the one-cell move repeated, up to a limit in each direction.
Way along(int d, const Seq* more, const Seq& more1, int more1_most, const Seq* less,
          const Seq& less1, int less1_most) {
    Way w;
    if (d > 0) {
        consider(w, more[d]);
        if (d <= more1_most) consider(w, more1, d);
    } else {
        consider(w, less[-d]);
        if (-d <= less1_most) consider(w, less1, -d);
    }
    return w;
}

// A way not found costs -1.
Way found(Way w) {
    if (!w.seq) w.cost = -1;
    return w;
}

Way vertical(int dr, int row) {
    if (dr == 0) return Way{};
    Way w = along(dr, cud, cud1, 3, cuu, cuu1, 3);
    consider(w, vpa[row]);
    return found(w);
}

Way horizontal(int dc, int col) {
    if (dc == 0) return Way{};
    Way w = along(dc, cuf, cuf1, COLS, cub, cub1, 4);
    consider(w, hpa[col]);
    if (col == 0) consider(w, cr);
    return found(w);
}

void emit(const Way& w) {
    for (int i = 0; i < w.times; ++i) put(*w.seq);
}

void move_to(int row, int col) {
    if (at_known && row == at_row && col == at_col) return;
    if (at_known) {
        const int best = cup[row][col].len;
        const Way v = vertical(row - at_row, row);
        if (v.cost >= 0) {
            const Way h = horizontal(col - at_col, col);
            const int over =
                col > at_col && col - at_col <= 8 ? overwrite_cost(row, at_col, col) : -1;
            const bool by_over = over >= 0 && (h.cost < 0 || over <= h.cost);
            const int hc = by_over ? over : h.cost;
            if (hc >= 0 && v.cost + hc < best) {
                emit(v);
                if (by_over) {
                    for (int c = at_col; c < col; ++c) {
                        const uint16_t s = shown[row][c];
                        if (s == BLANK) put(" ", 1);
                        else put(glyph[s & 0xFF].s, glyph[s & 0xFF].len);
                    }
                } else {
                    emit(h);
                }
                at_row = row;
                at_col = col;
                return;
            }
        }
    }
    put(cup[row][col]);
    at_known = true;
    at_row = row;
    at_col = col;
}

void send(int row, int col, uint16_t v) {
    shown[row][col] = v;
    if (bottom_right_scrolls && row == term_rows - 1 && col == term_cols - 1) return;
    move_to(row, col);
    if (v == BLANK) {
        if (!pen_known) reset_pen();
        put(" ", 1);
    } else {
        set_pen(v >> 8);
        put(glyph[v & 0xFF].s, glyph[v & 0xFF].len);
    }
    // After the last column the cursor waits to wrap, or has wrapped: either way, unknown.
    if (++at_col >= term_cols) at_known = false;
}

void encode(char32_t u, Glyph& g) {
    if (u < 0x80) {
        g.s[0] = static_cast<char>(u);
        g.len = 1;
    } else if (u < 0x800) {
        g.s[0] = static_cast<char>(0xC0 | (u >> 6));
        g.s[1] = static_cast<char>(0x80 | (u & 0x3F));
        g.len = 2;
    } else {
        g.s[0] = static_cast<char>(0xE0 | (u >> 12));
        g.s[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        g.s[2] = static_cast<char>(0x80 | (u & 0x3F));
        g.len = 3;
    }
}

}  // namespace

void start(Colors colors, int rows, int cols) {
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) cup[r][c] = with("cup", r, c);
    for (int n = 1; n <= COLS; ++n) {
        cuf[n] = with("cuf", n);
        cub[n] = with("cub", n);
    }
    for (int n = 1; n < ROWS; ++n) {
        cuu[n] = with("cuu", n);
        cud[n] = with("cud", n);
    }
    for (int c = 0; c < COLS; ++c) hpa[c] = with("hpa", c);
    for (int r = 0; r < ROWS; ++r) vpa[r] = with("vpa", r);
    cuf1 = plain("cuf1");
    cub1 = plain("cub1");
    cuu1 = plain("cuu1");
    cud1 = plain("cud1");
    cr = plain("cr");
    // A line feed that the terminal driver turns into a new line also returns the carriage.
    termios tty;
    if (cud1.len == 1 && cud1.s[0] == '\n' && tcgetattr(STDOUT_FILENO, &tty) == 0 &&
        (tty.c_oflag & OPOST) && (tty.c_oflag & ONLCR))
        cud1 = Seq{};
    if (cr.len == 1 && cr.s[0] == '\r' && tcgetattr(STDOUT_FILENO, &tty) == 0 &&
        (tty.c_oflag & OPOST) && (tty.c_oflag & OCRNL))
        cr = Seq{};
    sgr0 = plain("sgr0");
    if (!has(sgr0)) sgr0.len = 0;
    bold = plain("bold");
    op = plain("op");
    clear_screen = plain("clear");
    black_bg = colors == Colors::none ? Seq{} : with("setab", 0);
    for (int c = 0; c < COLOURS; ++c) {
        const bool bright = c >= 8;
        fg[c] = Seq{};
        fg_bold[c] = false;
        if (colors == Colors::sixteen) {
            fg[c] = with("setaf", DOS_TO_ANSI[c & 7] + (bright ? 8 : 0));
        } else {
            if (colors == Colors::eight) fg[c] = with("setaf", DOS_TO_ANSI[c & 7]);
            fg_bold[c] = bright && has(bold);
        }
    }
    for (int i = 0; i < 256; ++i) {
        const char32_t u = cp437_to_unicode(static_cast<uint8_t>(i));
        encode(u == 0 ? U' ' : u, glyph[i]);
    }
    resize(rows, cols);
}

void resize(int rows, int cols) {
    term_rows = rows;
    term_cols = cols;
    // A terminal that scrolls when its last cell is written, and is no larger than the screen.
    bottom_right_scrolls =
        tigetflag("am") > 0 && tigetflag("xenl") <= 0 && rows == ROWS && cols == COLS;
}

void clear() {
    for (auto& row : shown)
        for (uint16_t& v : row) v = UNKNOWN;
    // On a black background, which the terminal may take for the cleared cells.
    reset_pen();
    // Clearing also takes the cursor home.
    at_known = has(clear_screen);
    at_row = at_col = 0;
    if (at_known) put(clear_screen);
}

void paint() {
    if (!txt::any_dirty()) return;
    for (int row = 1; row <= ROWS; ++row) {
        uint64_t bits[2];
        if (!txt::dirty_columns(row, bits[0], bits[1])) continue;
        const txt::Cell* cells = txt::row_cells(row);
        for (int word = 0; word < 2; ++word) {
            for (uint64_t b = bits[word]; b != 0; b &= b - 1) {
                const int col = word * 64 + std::countr_zero(b);
                const uint16_t v = value(cells[col]);
                if (v != shown[row - 1][col]) send(row - 1, col, v);
            }
        }
    }
    txt::clear_dirty();
    flush();
}

void park() {
    put(sgr0);
    if (has(op)) put(op);
    flush();
    pen_known = false;
    at_known = false;
    mvcur(-1, -1, term_rows - 1, 0);
}

}  // namespace plat::term::painter
