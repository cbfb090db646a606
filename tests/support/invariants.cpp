#include "tests/support/invariants.h"

#include <cstdint>
#include <string>

#include "arena/arena.h"

namespace {

std::string at(int x, int y) { return " at (" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// Stamps of the cells already seen in this check, to find a snake crossing itself.
uint32_t seen[MAPW_TXT][MAPH_TXT];
uint32_t check_no = 0;

}  // namespace

std::string arena_faults(bool border) {
    const int base = TEXTBUILD ? 1 : 0;  // the arena's top-left cell
    const int x0 = base, x1 = base + HM - 1, y0 = base, y1 = base + VM - 1;
    if (HM < 1 || VM < 1 || !on_grid(x1, y1)) return "arena of " + std::to_string(HM) + " x " +
        std::to_string(VM) + " does not fit the grid";

    // How many cells carry each code, counted over the whole arena.
    int count[6] = {};
    for (int x = x0; x <= x1; ++x) {
        int c[6] = {};
        for (int y = y0; y <= y1; ++y) {
            const uint8_t v = MAP[x][y];
            c[0] += v > 5;
            for (int k = 1; k <= 4; ++k) c[k] += v == k;
        }
        if (c[0]) return "a cell code above 5 in column " + std::to_string(x);
        for (int k = 1; k <= 4; ++k) count[k] += c[k];
    }

    if (++check_no == 0) {
        for (auto& col : seen)
            for (auto& s : col) s = 0;
        check_no = 1;
    }
    for (int p = 1; p <= 4; ++p) {
        const std::string who = "snake " + std::to_string(p);
        if (!LI[p]) {
            if (count[p] != 0) return who + " is dead but holds " + std::to_string(count[p]) + " cells";
            continue;
        }
        if (DI[p] < 1 || DI[p] > 4) return who + " has direction " + std::to_string(DI[p]);
        if (NV[p] < 1 || NV[p] > MAXLEN) return who + " stores " + std::to_string(NV[p]) + " segments";
        if (NV[p] > NI[p]) return who + " stores " + std::to_string(NV[p]) + " segments, more than its length " +
            std::to_string(NI[p]);
        if (NI[p] > MAXLEN) return who + " has length " + std::to_string(NI[p]);
        if (count[p] != NV[p]) return who + " stores " + std::to_string(NV[p]) + " segments but holds " +
            std::to_string(count[p]) + " cells";
        for (int i = 1; i <= NV[p]; ++i) {
            const int x = PIX[p][i], y = PIY[p][i];
            const std::string seg = who + " segment " + std::to_string(i);
            if (x <= x0 || x >= x1 || y <= y0 || y >= y1) return seg + " outside the playing field" + at(x, y);
            if (MAP[x][y] != p) return seg + " over code " + std::to_string(MAP[x][y]) + at(x, y);
            if (seen[x][y] == check_no) return seg + " crosses the snake" + at(x, y);
            seen[x][y] = check_no;
        }
    }

    if (border) {
        for (int x = x0; x <= x1; ++x)
            if (MAP[x][y0] != 5 || MAP[x][y1] != 5) return "border not wall in column " + std::to_string(x);
        for (int y = y0; y <= y1; ++y)
            if (MAP[x0][y] != 5 || MAP[x1][y] != 5) return "border not wall in row " + std::to_string(y);
    }
    if (TEXTBUILD) {
        for (int x = 0; x < MAPW_TXT; ++x)
            if (MAP[x][0] != 0) return "row 0 not free" + at(x, 0);
        for (int y = 0; y < MAPH_TXT; ++y)
            if (MAP[0][y] != 0) return "column 0 not free" + at(0, y);
    }
    return "";
}
