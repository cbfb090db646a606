// Draws a terminal's text as the PC would show it: reads what `tmux capture-pane -p -e` prints
// (UTF-8 text with colours as escape sequences that carry over from line to line) and writes an
// image of 80 x 50 cells in the game's 8 x 8 font and 16-colour set, as a binary PPM.
//   tmux capture-pane -p -e -t main | pane_image > pane.ppm
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/graph.h"

namespace {

constexpr int COLS = 80, ROWS = 50, CELL = 8;

// ANSI colour numbers 0..7 as DOS colours: ANSI 1 is red, DOS 1 blue.
constexpr int ANSI_TO_DOS[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Pen {
    int fg = 7, bg = 0;
    bool bold = false;
    int shown_fg() const { return bold && fg < 8 ? fg + 8 : fg; }
};

int from_256(int n) {
    if (n < 8) return ANSI_TO_DOS[n];
    if (n < 16) return ANSI_TO_DOS[n - 8] + 8;
    return 7;  // the game uses the 16 colours only
}

// One SGR sequence's parameters applied to the pen.
void apply(Pen& pen, const std::vector<int>& ps) {
    if (ps.empty()) {
        pen = Pen{};
        return;
    }
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const int p = ps[i];
        if (p == 0) pen = Pen{};
        else if (p == 1) pen.bold = true;
        else if (p == 22) pen.bold = false;
        else if (p >= 30 && p <= 37) pen.fg = ANSI_TO_DOS[p - 30];
        else if (p == 39) pen.fg = 7;
        else if (p >= 40 && p <= 47) pen.bg = ANSI_TO_DOS[p - 40];
        else if (p == 49) pen.bg = 0;
        else if (p >= 90 && p <= 97) pen.fg = ANSI_TO_DOS[p - 90] + 8;
        else if (p >= 100 && p <= 107) pen.bg = ANSI_TO_DOS[p - 100] + 8;
        else if ((p == 38 || p == 48) && i + 2 < ps.size() && ps[i + 1] == 5) {
            (p == 38 ? pen.fg : pen.bg) = from_256(ps[i + 2]);
            i += 2;
        }
    }
}

// The next UTF-8 character of s from i (i moves past it); U+FFFD for a broken sequence.
char32_t next_char(const std::string& s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t u = more == 3 ? b & 0x07 : more == 2 ? b & 0x0F : more == 1 ? b & 0x1F : b;
    for (; more > 0; --more) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        u = (u << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return u;
}

}  // namespace

int main() {
    const std::string in((std::istreambuf_iterator<char>(std::cin)), {});
    std::vector<uint8_t> px(static_cast<std::size_t>(COLS * CELL) * ROWS * CELL, 0);
    Pen pen;
    int col = 0, row = 0;
    for (std::size_t i = 0; i < in.size();) {
        if (in[i] == '\x1b' && i + 1 < in.size() && in[i + 1] == '[') {
            std::vector<int> ps;
            int v = -1;
            for (i += 2; i < in.size(); ++i) {
                const char c = in[i];
                if (c >= '0' && c <= '9') {
                    v = (v < 0 ? 0 : v * 10) + (c - '0');
                } else if (c == ';') {
                    ps.push_back(v < 0 ? 0 : v);
                    v = -1;
                } else {
                    break;
                }
            }
            if (v >= 0) ps.push_back(v);
            if (i < in.size() && in[i++] == 'm') apply(pen, ps);
            continue;
        }
        if (in[i] == '\n') {
            ++i;
            ++row;
            col = 0;
            continue;
        }
        const char32_t u = next_char(in, i);
        if (row >= ROWS || col >= COLS) continue;
        const int code = plat::unicode_to_cp437(u);
        const uint8_t* g = plat::gfx::glyph(static_cast<uint8_t>(code < 0 ? '?' : code));
        for (int y = 0; y < CELL; ++y)
            for (int x = 0; x < CELL; ++x)
                px[static_cast<std::size_t>(row * CELL + y) * COLS * CELL + col * CELL + x] =
                    static_cast<uint8_t>((g[y] >> (7 - x)) & 1 ? pen.shown_fg() : pen.bg);
        ++col;
    }
    std::printf("P6\n%d %d\n255\n", COLS * CELL, ROWS * CELL);
    for (uint8_t c : px) {
        const uint32_t rgb = plat::gfx::PALETTE[c];
        std::putchar(static_cast<int>(rgb >> 16));
        std::putchar(static_cast<int>((rgb >> 8) & 0xFF));
        std::putchar(static_cast<int>(rgb & 0xFF));
    }
    return 0;
}
