/*
 * Checks the arena's grid against the snakes' own records and returns the first disagreement as
 * text, or an empty string. A count of cells per code is brought up to date from the cells that
 * changed since the last check, and arena_faults compares it with each snake's stored length
 * before walking the segments. An equal count, with distinct segments that each lie on the snake's
 * code, leaves no room for a stray cell. The counts and stamps are globals kept between checks, so
 * two checks must not run at once.
 */
#include "tests/support/invariants.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "arena/arena.h"

namespace {

std::string at(int x, int y) {
    return " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Stamps of the cells already seen in this check, to find a snake crossing itself.
uint32_t seen[MAPW_TXT][MAPH_TXT];
uint32_t check_no = 0;

// How many cells of the arena carry each code. A soak checks after every move, so the counts
// are kept from one check to the next: a copy of the grid shows which cells changed since.
struct Census {
    int count[7];  // codes 0..5, and all codes above 5 together
    uint8_t copy[sizeof ::arena.MAP];
    // An arena that reaches the census is at least 1 x 1, so -1 forces a full count on the first
    // check.
    int16_t hm = -1, vm = -1;
    bool txt = false;
} census;

int& tally(uint8_t code) { return census.count[code > 5 ? 6 : code]; }

// An 80 x 49 arena of the text build covers x 1..80 and y 1..49; row 0 and column 0 are outside
// it.
bool in_arena(int x, int y) {
    const int b = text_build ? 1 : 0;
    return x >= b && x < b + ::arena.HM && y >= b && y < b + ::arena.VM;
}

void take_census() {
    const uint8_t* const now = &::arena.MAP[0][0];
    // Another size or build changes which cells belong to the arena, so differences from the copy
    // are no longer enough and everything is counted anew.
    if (census.hm != ::arena.HM || census.vm != ::arena.VM || census.txt != text_build) {
        for (int& c : census.count) c = 0;
        for (int x = 0; x < MAPW_TXT; ++x)
            for (int y = 0; y < MAPH_TXT; ++y)
                if (in_arena(x, y)) ++tally(::arena.MAP[x][y]);
        std::memcpy(census.copy, now, sizeof ::arena.MAP);
        census.hm = ::arena.HM;
        census.vm = ::arena.VM;
        census.txt = text_build;
        return;
    }
    auto look = [now](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (now[k] == census.copy[k]) continue;
            // The grid lies in memory column by column, so k = x * MAPH_TXT + y.
            const int x = static_cast<int>(k / MAPH_TXT), y = static_cast<int>(k % MAPH_TXT);
            if (in_arena(x, y)) {
                --tally(census.copy[k]);
                ++tally(now[k]);
            }
            // Cells outside the arena are copied too, or they would be found changed again at
            // every later check.
            census.copy[k] = now[k];
        }
    };
    auto look_words = [&](std::size_t from, std::size_t to) {
        std::size_t k = from;
        for (; k + 8 <= to; k += 8) {
            uint64_t a, b;
            std::memcpy(&a, now + k, 8);
            std::memcpy(&b, census.copy + k, 8);
            if (a != b) look(k, k + 8);
        }
        look(k, to);
    };
    // Blocks that are alike are passed over at the speed of memcmp.
    constexpr std::size_t BLOCK = 256;
    for (std::size_t i = 0; i < sizeof ::arena.MAP; i += BLOCK) {
        const std::size_t end = std::min(i + BLOCK, sizeof ::arena.MAP);
        if (std::memcmp(now + i, census.copy + i, end - i) != 0) look_words(i, end);
    }
}

}  // namespace

std::string arena_faults(bool border) {
    const int base = text_build ? 1 : 0;  // the arena's top-left cell
    const int x0 = base, x1 = base + ::arena.HM - 1, y0 = base, y1 = base + ::arena.VM - 1;
    // This comes first because the loops below index MAP up to x1 and y1.
    if (::arena.HM < 1 || ::arena.VM < 1 || !on_grid(x1, y1))
        return "arena of " + std::to_string(::arena.HM) + " x " + std::to_string(::arena.VM) +
               " does not fit the grid";

    take_census();
    if (census.count[6]) return std::to_string(census.count[6]) + " cells hold codes above 5";
    const int* const count = census.count;

    // A new number makes all older stamps stale without clearing the array. When it wraps to 0,
    // the value of an unstamped cell, the array is cleared and numbering restarts at 1.
    if (++check_no == 0) {
        for (auto& col : seen)
            for (auto& s : col) s = 0;
        check_no = 1;
    }
    for (int p = 1; p <= 4; ++p) {
        auto who = [p] { return "snake " + std::to_string(p); };
        if (!::arena.LI[p]) {
            if (count[p] != 0)
                return who() + " is dead but holds " + std::to_string(count[p]) + " cells";
            continue;
        }
        if (::arena.DI[p] < 1 || ::arena.DI[p] > 4)
            return who() + " has direction " + std::to_string(::arena.DI[p]);
        if (::arena.NV[p] < 1 || ::arena.NV[p] > MAXLEN)
            return who() + " stores " + std::to_string(::arena.NV[p]) + " segments";
        if (::arena.NV[p] > ::arena.NI[p])
            return who() + " stores " + std::to_string(::arena.NV[p]) +
                   " segments, more than its length " + std::to_string(::arena.NI[p]);
        if (::arena.NI[p] > MAXLEN) return who() + " has length " + std::to_string(::arena.NI[p]);
        if (count[p] != ::arena.NV[p])
            return who() + " stores " + std::to_string(::arena.NV[p]) + " segments but holds " +
                   std::to_string(count[p]) + " cells";
        for (int i = 1; i <= ::arena.NV[p]; ++i) {
            const int x = ::arena.PIX[p][i], y = ::arena.PIY[p][i];
            auto seg = [&] { return who() + " segment " + std::to_string(i); };
            // The comparisons leave out the ring even when border is false: in an 80 x 49 text
            // arena a segment has x 2..79 and y 2..48.
            if (x <= x0 || x >= x1 || y <= y0 || y >= y1)
                return seg() + " outside the playing field" + at(x, y);
            if (::arena.MAP[x][y] != p)
                return seg() + " over code " + std::to_string(::arena.MAP[x][y]) + at(x, y);
            // Without this, two segments on one cell could hide a stray cell elsewhere, as the
            // count would still agree.
            if (seen[x][y] == check_no) return seg() + " crosses the snake" + at(x, y);
            seen[x][y] = check_no;
        }
    }

    if (border) {
        for (int x = x0; x <= x1; ++x)
            if (::arena.MAP[x][y0] != 5 || ::arena.MAP[x][y1] != 5)
                return "border not wall in column " + std::to_string(x);
        for (int y = y0; y <= y1; ++y)
            if (::arena.MAP[x0][y] != 5 || ::arena.MAP[x1][y] != 5)
                return "border not wall in row " + std::to_string(y);
    }
    if (text_build) {
        for (int x = 0; x < MAPW_TXT; ++x)
            if (::arena.MAP[x][0] != 0) return "row 0 not free" + at(x, 0);
        for (int y = 0; y < MAPH_TXT; ++y)
            if (::arena.MAP[0][y] != 0) return "column 0 not free" + at(0, y);
    }
    return "";
}
