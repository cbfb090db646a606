// What one pass's decisions cost: CALC_P for four computer players on a coilgfx-sized arena,
// with the snakes far apart, close together (attacks and pursuits in reach) and boxed in.
#include <benchmark/benchmark.h>

#include "arena/arena.h"
#include "bots/bots.h"
#include "files/settings.h"
#include "game/state.h"
#include "platform/clock.h"

namespace {

// A snake's starting pose: the cell of its head and a direction code from 1 to 4. The rest of the
// body follows from these in lay.
struct Head {
    int x, y;
    int16_t dir;
};

// Nothing here checks bounds or occupancy, so callers choose heads whose three cells lie on the
// grid and don't overlap.
void lay(int p, Head h) {
    // The body trails opposite to the heading: a head at (10, 10) with dir 1 gives bx = -1 and the
    // cells (10, 10), (9, 10), (8, 10).
    const int bx = h.dir == 1 ? -1 : h.dir == 3 ? 1 : 0;
    const int by = h.dir == 2 ? -1 : h.dir == 4 ? 1 : 0;
    for (int i = 1; i <= 3; ++i) {
        ::arena.PIX[p][i] = static_cast<int16_t>(h.x + (i - 1) * bx);
        ::arena.PIY[p][i] = static_cast<int16_t>(h.y + (i - 1) * by);
        ::arena.MAP[::arena.PIX[p][i]][::arena.PIY[p][i]] = static_cast<uint8_t>(p);
    }
    ::arena.NV[p] = ::arena.NI[p] = 3;
    ::arena.DI[p] = h.dir;
    ::arena.LI[p] = true;
}

// In this namespace the plain name arena means this function, so the game state has to be written
// ::arena.
void arena(const Head (&heads)[4], int fx, int fy, bool boxed) {
    reset_all();
    // A fixed seed starts each case from the same random sequence, which keeps runs comparable.
    plat::randseed(7);
    ::arena.HM = 80;
    ::arena.VM = 60;
    ::cfg.NUMP = 4;
    ::cfg.NOFBTS = 4;
    ::cfg.KE[1] = "ulrd";
    ::cfg.KE[2] = "ULRD";
    ::cfg.KE[3] = "wads";
    ::cfg.KE[4] = "8462";
    for (int x = 0; x < ::arena.HM; ++x) ::arena.MAP[x][0] = ::arena.MAP[x][::arena.VM - 1] = 5;
    for (int y = 0; y < ::arena.VM; ++y) ::arena.MAP[0][y] = ::arena.MAP[::arena.HM - 1][y] = 5;
    for (int p = 1; p <= 4; ++p) {
        lay(p, heads[p - 1]);
        if (boxed) {
            const int x = heads[p - 1].x, y = heads[p - 1].y;
            // Only free cells become wall, so the second segment behind the head keeps its snake
            // code; the other three neighbours are closed.
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                if (::arena.MAP[x + dx][y + dy] == 0) ::arena.MAP[x + dx][y + dy] = 5;
        }
    }
    ::food.XPI[1] = static_cast<int16_t>(fx);
    ::food.YPI[1] = static_cast<int16_t>(fy);
    BOT_PRECALC();
}

// The position is set up before the timed loop, so its cost isn't counted; the loop itself moves
// no snake.
void pass(benchmark::State& state) {
    for (auto _ : state) {
        for (uint8_t b = 1; b <= ::cfg.NOFBTS; ++b) CALC_P(b);
        benchmark::DoNotOptimize(::bots.CB);
    }
    // Rate and invert together give time per decision: a pass of 8 us over four bots shows as 2
    // us.
    state.counters["per_decision"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * ::cfg.NOFBTS,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PassApart(benchmark::State& state) {
    arena({{10, 10, 1}, {60, 10, 3}, {10, 50, 1}, {60, 50, 3}}, 40, 30, false);
    pass(state);
}

// Snake 1 heads right from (30, 30) with two free cells before snake 2's tail at (33, 30).
void BM_PassClose(benchmark::State& state) {
    arena({{30, 30, 1}, {33, 28, 4}, {30, 33, 3}, {27, 31, 2}}, 35, 35, false);
    pass(state);
}

void BM_PassBoxedIn(benchmark::State& state) {
    arena({{10, 10, 1}, {60, 10, 3}, {10, 50, 1}, {60, 50, 3}}, 40, 30, true);
    pass(state);
}

}  // namespace

BENCHMARK(BM_PassApart);
BENCHMARK(BM_PassClose);
BENCHMARK(BM_PassBoxedIn);
BENCHMARK_MAIN();
