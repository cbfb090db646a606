// What one pass's decisions cost: CALC_P for four computer players on a coilgfx-sized arena,
// with the snakes far apart, close together (attacks and pursuits in reach) and boxed in.
#include <benchmark/benchmark.h>

#include "arena/arena.h"
#include "bot_new2/bots.h"
#include "files/settings.h"
#include "game/game.h"
#include "platform/clock.h"

namespace {

struct Head {
    int x, y;
    int16_t dir;
};

void lay(int p, Head h) {
    const int bx = h.dir == 1 ? -1 : h.dir == 3 ? 1 : 0;
    const int by = h.dir == 2 ? -1 : h.dir == 4 ? 1 : 0;
    for (int i = 1; i <= 3; ++i) {
        PIX[p][i] = static_cast<int16_t>(h.x + (i - 1) * bx);
        PIY[p][i] = static_cast<int16_t>(h.y + (i - 1) * by);
        MAP[PIX[p][i]][PIY[p][i]] = static_cast<uint8_t>(p);
    }
    NV[p] = NI[p] = 3;
    DI[p] = h.dir;
    LI[p] = true;
}

void arena(const Head (&heads)[4], int fx, int fy, bool boxed) {
    reset_all();
    plat::randseed(7);
    HM = 80;
    VM = 60;
    NUMP = 4;
    NOFBTS = 4;
    KE[1] = "ulrd";
    KE[2] = "ULRD";
    KE[3] = "wads";
    KE[4] = "8462";
    for (int x = 0; x < HM; ++x) MAP[x][0] = MAP[x][VM - 1] = 5;
    for (int y = 0; y < VM; ++y) MAP[0][y] = MAP[HM - 1][y] = 5;
    for (int p = 1; p <= 4; ++p) {
        lay(p, heads[p - 1]);
        if (boxed) {
            const int x = heads[p - 1].x, y = heads[p - 1].y;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                if (MAP[x + dx][y + dy] == 0) MAP[x + dx][y + dy] = 5;
        }
    }
    XPI[1] = static_cast<int16_t>(fx);
    YPI[1] = static_cast<int16_t>(fy);
    BOT_PRECALC();
}

void pass(benchmark::State& state) {
    for (auto _ : state) {
        for (uint8_t b = 1; b <= NOFBTS; ++b) CALC_P(b);
        benchmark::DoNotOptimize(CB);
    }
    state.counters["per_decision"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * NOFBTS,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PassApart(benchmark::State& state) {
    arena({{10, 10, 1}, {60, 10, 3}, {10, 50, 1}, {60, 50, 3}}, 40, 30, false);
    pass(state);
}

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
