// What the rules cost: the moves of one tick for four snakes on a 640 x 480 arena of 8-pixel
// cells (drawing into the in-memory screen included), and the level set-up of a game. Run it in
// the game folder: the set-up reads the walls file there.
#include <benchmark/benchmark.h>

#include "arena/arena.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "platform/clock.h"
#include "platform/graph.h"

namespace {

void open_arena() {
    reset_all();
    plat::gfx::open(640, 480);
    plat::randseed(3);
    ES = 8;
    HM = 80;
    VM = 58;
    NUMP = 4;
    KMODE = true;
    FLP_I = 60;
    WALL(0, 0, HM - 1, 0);
    WALL(0, 0, 0, VM - 1);
    WALL(HM - 1, VM - 1, HM - 1, 0);
    WALL(HM - 1, VM - 1, 0, HM - 1);
    GENERATE_MAP();
    for (int16_t p = 1; p <= 4; ++p) {
        PLACESNK(p);
        LI[p] = true;
    }
    for (int k = 1; k <= 4; ++k) WX[k] = -1;
    PRISE();
}

void BM_Tick(benchmark::State& state) {
    open_arena();
    for (auto _ : state) {
        for (int16_t p = 1; p <= 4; ++p) {
            if (!LI[p]) {
                PLACESNK(p);
                LI[p] = true;
            }
            if (plat::random(4) == 0) {
                const int16_t d = static_cast<int16_t>(plat::random(4) + 1);
                if ((DI[p] - d + 4) % 4 != 2) DI[p] = d;
            }
            MOV(p);
        }
        for (int p = 1; p <= 4; ++p)
            if (LI[p] && PIX[p][1] == XPI[1] && PIY[p][1] == YPI[1]) {
                PRISE();
                PRII[p] = true;
            }
        PRISE1();
        if (EXT) open_arena();
    }
    plat::gfx::close();
}
BENCHMARK(BM_Tick);

void BM_LevelSetUp(benchmark::State& state) {
    reset_all();
    plat::gfx::open(640, 480);
    STR_A[2] = "walls.txt";
    HM = 80;
    VM = 58;
    ES = 8;
    FLP_I = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        for (int x = 0; x < HM; ++x)
            for (int y = 0; y < VM; ++y) MAP[x][y] = 0;
        WALLS();
        GENERATE_MAP();
    }
    plat::gfx::close();
}
BENCHMARK(BM_LevelSetUp)->Arg(0)->Arg(250);

}  // namespace

BENCHMARK_MAIN();
