/*
 * Packs each cell's lit pixels into eight row bytes and looks for the font glyph with the same
 * bytes.
 */
#include "tests/support/screen_text.h"

#include "platform/graph.h"

namespace {

char match(int x, int y) {
    uint8_t rows[8];
    for (int r = 0; r < 8; ++r) {
        rows[r] = 0;
        for (int c = 0; c < 8; ++c)
            if (plat::gfx::getpixel(x + c, y + r) != 0) rows[r] |= static_cast<uint8_t>(0x80 >> c);
    }
    // The lowest matching code wins, so an empty cell reads as 32.
    for (int ch = 32; ch < 256; ++ch) {
        const uint8_t* g = plat::gfx::glyph(static_cast<uint8_t>(ch));
        bool same = true;
        for (int r = 0; r < 8 && same; ++r) same = g[r] == rows[r];
        if (same) return static_cast<char>(ch);
    }
    return '?';
}

}  // namespace

std::string gfx_text(int x, int y, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += match(x + 8 * i, y);
    return s;
}

std::string gfx_line(int r) {
    std::string s = gfx_text(8, 10 * r, 79);
    // On a blank line the search gives npos, and npos + 1 is 0, so everything is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}
