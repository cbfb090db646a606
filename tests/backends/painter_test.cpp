// The terminal painter against a real terminal model: what it writes for each terminal type
// goes into a terminal emulator (libvterm), and after every paint the emulated screen must show
// what the text screen in memory holds: the characters, their colours and bold. The pictures
// come from long random sequences of changed cells, colours, resizes and full repaints, one
// sequence per seed of a fixed list; a sequence that fails is cut down to the shortest one
// that still fails, and that one is printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/term/painter.h"
#include "platform/textscreen.h"
#include "tests/backends/term_info.h"

namespace {

namespace txt = plat::txt;
namespace painter = plat::term::painter;

enum class Kind { put, run, clear, paint, repaint, resize };

struct Op {
    Kind kind;
    int col = 1, row = 1;  // put, run: where (1-based); resize: the terminal's columns, rows
    int len = 1;           // run: how many cells
    uint8_t ch = ' ';
    uint8_t color = 7;
};

std::string describe(const Op& op) {
    std::ostringstream s;
    switch (op.kind) {
    case Kind::put:
        s << "put " << op.col << "," << op.row << " ch " << int{op.ch} << " color "
          << int{op.color};
        break;
    case Kind::run:
        s << "run " << op.col << "," << op.row << " x" << op.len << " ch " << int{op.ch}
          << " color " << int{op.color};
        break;
    case Kind::clear: s << "clrscr color " << int{op.color}; break;
    case Kind::paint: s << "paint"; break;
    case Kind::repaint: s << "repaint"; break;
    case Kind::resize: s << "resize " << op.col << "x" << op.row; break;
    }
    return s.str();
}

// Characters a game shows (blanks of every kind, frame lines, snake and food cells, text) and
// now and then any other.
uint8_t random_char(std::mt19937& rng) {
    static constexpr uint8_t COMMON[] = {' ',  0,    255,  'A',  'z',  '0', 0xDB, 0xB1, 0xC4,
                                         0xCD, 0xBA, 0x02, 0x01, 0x04, '*', 'o',  0x7F};
    if (rng() % 4 == 0) return static_cast<uint8_t>(rng());
    return COMMON[rng() % sizeof COMMON];
}

// Colours: mostly a snake's two (a plain body, a bright head), the rest any of the sixteen.
uint8_t random_color(std::mt19937& rng, uint8_t body) {
    switch (rng() % 4) {
    case 0: return body;
    case 1: return static_cast<uint8_t>(body | 8);
    default: return static_cast<uint8_t>(rng() % 16);
    }
}

std::vector<Op> random_ops(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::vector<Op> ops;
    const uint8_t body = static_cast<uint8_t>(1 + rng() % 7);
    for (int i = 0; i < count; ++i) {
        Op op{Kind::put};
        const unsigned pick = rng() % 100;
        op.col = 1 + static_cast<int>(rng() % txt::COLS);
        op.row = 1 + static_cast<int>(rng() % txt::ROWS);
        // Edges and corners more often than their share.
        if (rng() % 8 == 0) op.col = rng() % 2 ? 1 : txt::COLS;
        if (rng() % 8 == 0) op.row = rng() % 2 ? 1 : txt::ROWS;
        op.ch = random_char(rng);
        op.color = random_color(rng, body);
        if (pick < 55) {
            op.kind = Kind::put;
        } else if (pick < 75) {
            op.kind = Kind::run;
            op.len = 1 + static_cast<int>(rng() % 30);
        } else if (pick < 92) {
            op.kind = Kind::paint;
        } else if (pick < 95) {
            op.kind = Kind::repaint;
        } else if (pick < 97) {
            op.kind = Kind::clear;
        } else {
            static constexpr int SIZES[][2] = {{80, 50}, {81, 50}, {80, 51}, {100, 60}, {132, 52}};
            const auto& s = SIZES[rng() % 5];
            op.kind = Kind::resize;
            op.col = s[0];
            op.row = s[1];
        }
        ops.push_back(op);
    }
    ops.push_back(Op{Kind::paint});
    return ops;
}

// How the painter is told to show colours on a terminal of this type, as the back end decides.
painter::Colors colors_of_terminal() {
    const int n = term_info::colors();
    if (n >= 16) return painter::Colors::sixteen;
    return n >= 8 ? painter::Colors::eight : painter::Colors::none;
}

// One terminal: its terminfo entry loaded, an emulator of its size, and the painter's output
// (written to standard output) caught in a pipe and fed to the emulator.
class Terminal {
public:
    explicit Terminal(const std::string& name) {
        ok_ = term_info::load(name);
        if (!ok_) return;
        colors_ = colors_of_terminal();
        int p[2];
        ok_ = pipe2(p, O_CLOEXEC) == 0;
        if (!ok_) return;
        read_ = p[0];
        write_ = p[1];
        // Large enough for the biggest paint, so that a write never waits for this reader.
        fcntl(write_, F_SETPIPE_SZ, 1 << 20);
        fcntl(read_, F_SETFL, O_NONBLOCK);
        vt_ = vterm_new(rows_, cols_);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
        txt::open();
        caught([&] { painter::start(colors_, rows_, cols_); });
        repaint();
    }
    ~Terminal() {
        if (vt_) vterm_free(vt_);
        if (read_ >= 0) close(read_);
        if (write_ >= 0) close(write_);
        term_info::drop();
        txt::close();
    }
    bool ok() const { return ok_; }
    painter::Colors colors() const { return colors_; }

    // What the back end does after a resize, a continue or at its first pump: the terminal
    // given back to curses, cleared, and painted whole.
    void repaint() {
        caught([] {
            painter::park();
            painter::clear();
            txt::mark_all_dirty();
            painter::paint();
        });
    }
    void paint() {
        caught([] { painter::paint(); });
    }
    void resize(int cols, int rows) {
        cols_ = cols;
        rows_ = rows;
        vterm_set_size(vt_, rows, cols);
        caught([&] { painter::resize(rows, cols); });
        repaint();
    }

    // The first cell where the emulated terminal differs from the text screen, described; empty
    // when it shows the text screen.
    std::string difference() const {
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < cols_; ++c) {
                VTermScreenCell got;
                vterm_screen_get_cell(screen_, VTermPos{r, c}, &got);
                const txt::Cell want =
                    r < txt::ROWS && c < txt::COLS ? txt::cell(c + 1, r + 1) : txt::Cell{' ', 7};
                std::string why = compare(want, got);
                if (!why.empty())
                    return "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                           ": " + why;
            }
        }
        return {};
    }

private:
    template <class F>
    void caught(F f) {
        const int saved = dup(STDOUT_FILENO);
        dup2(write_, STDOUT_FILENO);
        f();
        dup2(saved, STDOUT_FILENO);
        close(saved);
        char buf[1 << 16];
        for (ssize_t n; (n = ::read(read_, buf, sizeof buf)) > 0;)
            vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
    }

    static int index_of(const VTermColor& c, bool fg) {
        if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
        if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
        return -2;
    }

    std::string compare(txt::Cell want, const VTermScreenCell& got) const {
        static constexpr int DOS_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        const bool blank = want.color == 0 || want.ch == 0 || want.ch == ' ' || want.ch == 255;
        const char32_t shown = got.chars[0] == 0 ? U' ' : got.chars[0];
        std::ostringstream s;
        if (blank) {
            if (shown != U' ') s << "blank expected, shows U+" << std::hex << uint32_t{shown};
            return s.str();
        }
        const char32_t ch = plat::cp437_to_unicode(want.ch);
        const int fg = index_of(got.fg, true), bg = index_of(got.bg, false);
        int want_fg = -1, want_bg = -1;
        bool want_bold = false;
        switch (colors_) {
        case painter::Colors::sixteen:
            want_fg = DOS_TO_ANSI[want.color & 7] + (want.color >= 8 ? 8 : 0);
            want_bg = 0;
            break;
        case painter::Colors::eight:
            want_fg = DOS_TO_ANSI[want.color & 7];
            want_bg = 0;
            want_bold = want.color >= 8;
            break;
        case painter::Colors::none: want_bold = want.color >= 8; break;
        }
        if (shown != ch || fg != want_fg || bg != want_bg || bool(got.attrs.bold) != want_bold ||
            got.attrs.reverse || got.attrs.underline || got.attrs.blink) {
            s << "want ch " << int{want.ch} << " (U+" << std::hex << uint32_t{ch} << std::dec
              << ") color " << int{want.color} << " = fg " << want_fg << " bg " << want_bg
              << (want_bold ? " bold" : "") << "; shows U+" << std::hex << uint32_t{shown}
              << std::dec << " fg " << fg << " bg " << bg << (got.attrs.bold ? " bold" : "")
              << (got.attrs.reverse ? " reverse" : "") << (got.attrs.underline ? " underline" : "")
              << (got.attrs.blink ? " blink" : "");
        }
        return s.str();
    }

    bool ok_ = false;
    painter::Colors colors_ = painter::Colors::none;
    int read_ = -1, write_ = -1;
    int rows_ = txt::ROWS, cols_ = txt::COLS;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
};

void apply(const Op& op) {
    switch (op.kind) {
    case Kind::put:
        txt::gotoxy(op.col, op.row);
        txt::textcolor(op.color);
        txt::putch(op.ch);
        break;
    case Kind::run:
        txt::gotoxy(op.col, op.row);
        txt::textcolor(op.color);
        for (int i = 0; i < op.len; ++i) txt::putch(op.ch);
        break;
    case Kind::clear:
        txt::textcolor(op.color);
        txt::clrscr();
        break;
    default: break;
    }
}

// Runs the sequence on a fresh terminal; the first difference after a paint (with the step at
// which it showed), or empty.
std::string run(const std::string& term, const std::vector<Op>& ops) {
    Terminal t(term);
    if (!t.ok()) return "cannot load terminfo entry " + term;
    std::string d = t.difference();
    if (!d.empty()) return "after the first repaint: " + d;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Kind::paint: t.paint(); break;
        case Kind::repaint: t.repaint(); break;
        case Kind::resize: t.resize(op.col, op.row); break;
        default: apply(op); continue;
        }
        d = t.difference();
        if (!d.empty()) return "after step " + std::to_string(i + 1) + ": " + d;
    }
    return {};
}

// The shortest sequence found that still fails: pieces are left out, halves first, down to
// single steps, while the failure stays.
std::vector<Op> shrink(const std::string& term, std::vector<Op> ops) {
    for (std::size_t chunk = ops.size() / 2; chunk >= 1; chunk /= 2) {
        for (bool cut = true; cut;) {
            cut = false;
            for (std::size_t at = 0; at + chunk <= ops.size();) {
                std::vector<Op> fewer(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(at));
                fewer.insert(fewer.end(), ops.begin() + static_cast<std::ptrdiff_t>(at + chunk),
                             ops.end());
                if (!run(term, fewer).empty()) {
                    ops = std::move(fewer);
                    cut = true;
                } else {
                    at += chunk;
                }
            }
        }
    }
    return ops;
}

class PainterOnTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(PainterOnTerminal, EmulatedScreenShowsTheTextScreenAfterEveryPaint) {
    const std::string term = GetParam();
    {
        Terminal probe(term);
        ASSERT_TRUE(probe.ok()) << "no terminfo entry " << term;
    }
    for (uint32_t seed : {1u, 2u, 3u, 17u, 99u, 2024u, 31337u, 4000000007u}) {
        const std::vector<Op> ops = random_ops(seed, 600);
        const std::string failure = run(term, ops);
        if (failure.empty()) continue;
        const std::vector<Op> shortest = shrink(term, ops);
        std::string steps;
        for (std::size_t i = 0; i < shortest.size(); ++i)
            steps += "  " + std::to_string(i + 1) + ". " + describe(shortest[i]) + "\n";
        FAIL() << "TERM=" << term << " seed " << seed << ": " << failure
               << "\nshortest failing sequence (" << shortest.size() << " steps, "
               << run(term, shortest) << "):\n"
               << steps;
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PainterOnTerminal,
                         ::testing::Values("tmux-256color", "screen", "xterm", "xterm-256color",
                                           "linux", "vt100"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// The colour modes the table above relies on: a fault in the choice would leave a mode untried.
TEST(PainterOnTerminal, EachColourModeIsTried) {
    const std::pair<const char*, painter::Colors> cases[] = {
        {"xterm-256color", painter::Colors::sixteen},
        {"xterm", painter::Colors::eight},
        {"vt100", painter::Colors::none},
    };
    for (const auto& [term, want] : cases) {
        Terminal t(term);
        ASSERT_TRUE(t.ok()) << term;
        EXPECT_EQ(t.colors(), want) << term;
    }
}

// A picture that shows the bold rule plainly: a snake with a plain body and a bright head.
TEST(PainterOnTerminal, SnakeBodyPlainHeadBoldOnEightColours) {
    std::vector<Op> ops;
    for (int round = 0; round < 3; ++round) {
        for (int c = 10; c < 20; ++c) {
            ops.push_back(Op{Kind::put, c, 5, 1, 0xDB, 2});
            ops.push_back(Op{Kind::put, c + 1, 5, 1, 0xDB, 10});
            ops.push_back(Op{Kind::paint});
        }
    }
    for (const char* term : {"xterm", "screen", "linux", "vt100"})
        EXPECT_EQ(run(term, ops), "") << term;
}

}  // namespace
