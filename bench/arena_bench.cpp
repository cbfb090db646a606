// What the rules cost: the moves of one tick for four snakes on a 640 x 480 arena of 8-pixel
// cells (drawing into the in-memory screen included), and the level set-up of a game. Run it in
// the game folder: the set-up reads the walls file there.
#include <benchmark/benchmark.h>

#include "arena/arena.h"
#include "files/messages.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/graph.h"

namespace {

void open_arena() {
    reset_all();
    plat::gfx::open(640, 480);
    plat::randseed(3);
    ::cfg.ES = 8;
    ::arena.HM = 80;
    ::arena.VM = 58;
    ::cfg.NUMP = 4;
    ::cfg.KMODE = true;
    ::cfg.FLP_I = 60;
    WALL(0, 0, ::arena.HM - 1, 0);
    WALL(0, 0, 0, ::arena.VM - 1);
    WALL(::arena.HM - 1, ::arena.VM - 1, ::arena.HM - 1, 0);
    WALL(::arena.HM - 1, ::arena.VM - 1, 0, ::arena.HM - 1);
    GENERATE_MAP();
    for (int16_t p = 1; p <= 4; ++p) {
        PLACESNK(p);
        ::arena.LI[p] = true;
    }
    for (int k = 1; k <= 4; ++k) ::food.WX[k] = -1;
    PRISE();
}

void BM_Tick(benchmark::State& state) {
    open_arena();
    for (auto _ : state) {
        for (int16_t p = 1; p <= 4; ++p) {
            if (!::arena.LI[p]) {
                PLACESNK(p);
                ::arena.LI[p] = true;
            }
            if (plat::random(4) == 0) {
                const int16_t d = static_cast<int16_t>(plat::random(4) + 1);
                if ((::arena.DI[p] - d + 4) % 4 != 2) ::arena.DI[p] = d;
            }
            MOV(p);
        }
        for (int p = 1; p <= 4; ++p)
            if (::arena.LI[p] && ::arena.PIX[p][1] == ::food.XPI[1] &&
                ::arena.PIY[p][1] == ::food.YPI[1]) {
                PRISE();
                ::arena.PRII[p] = true;
            }
        PRISE1();
        if (::arena.EXT) open_arena();
    }
    plat::gfx::close();
}
BENCHMARK(BM_Tick);

void BM_LevelSetUp(benchmark::State& state) {
    reset_all();
    plat::gfx::open(640, 480);
    ::strs.STR_A[MSG_WALLS_FILE] = "walls.txt";
    ::arena.HM = 80;
    ::arena.VM = 58;
    ::cfg.ES = 8;
    ::cfg.FLP_I = static_cast<int16_t>(state.range(0));
    for (auto _ : state) {
        for (int x = 0; x < ::arena.HM; ++x)
            for (int y = 0; y < ::arena.VM; ++y) ::arena.MAP[x][y] = 0;
        WALLS();
        GENERATE_MAP();
    }
    plat::gfx::close();
}
BENCHMARK(BM_LevelSetUp)->Arg(0)->Arg(250);

}  // namespace

BENCHMARK_MAIN();
