// Recorded games: the size of long recordings and the time a replay takes on the fake clock.
// Prints rows for bench/run.sh, name|value|target|verdict|note:
//   ten minutes of four human players at 128 ticks a second, each pressing a key about every
//   300 ms, and the worst case of a key in every pass; the replay of every golden game of
//   tests/golden (coilgfx ones; the fake clock, no back end), real time per game. The recordings
//   are written in a fresh folder.
//   record_bench GOLDEN_FOLDER
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "bench/game_setup.h"
#include "files/settings.h"
#include "game/headless.h"
#include "game/loop.h"
#include "game/record.h"
#include "platform/clock.h"
#include "platform/fake/fake.h"
#include "tests/support/players.h"

namespace {

constexpr uint32_t TEN_MINUTES = 600000;

std::string slurp(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Ten minutes of four humans; every_ms 0 presses a key in every pass. The keys come from the
// fake back end on its clock, and the game is played as from the main menu, its recording saved.
std::size_t long_game(uint32_t every_ms) {
    plat::fake::install();
    headless::Setup s = bench::four_bots(false, 1, 8, 128, 8);
    players::four(s.settings, 4, 0);
    headless::prepare(s);
    std::mt19937 rng(7);
    plat::fake::keys_at(10, "x");
    const uint32_t step = every_ms == 0 ? static_cast<uint32_t>(::cfg.FDEL) : every_ms / 4;
    for (uint32_t t = 20; t < TEN_MINUTES; t += every_ms == 0 ? step : 1 + rng() % (2 * step)) {
        const int p = 1 + static_cast<int>(rng() % 4);
        plat::fake::keys_at(t, std::string(1, ::cfg.KE[p][rng() % 4]));
    }
    plat::fake::keys_at(TEN_MINUTES, "\x1b");
    plat::fake::keys_at(TEN_MINUTES + 1000, "\r");
    run_game();
    const std::size_t size = slurp(rec::LAST_FILE).size();
    std::printf("# %u passes, %zu bytes of passes\n", rec::current().outcome.passes,
                rec::current().stream.size());
    headless::finish();
    plat::fake::uninstall();
    return size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GOLDEN_FOLDER\n", argv[0]);
        return 1;
    }
    const std::string golden = std::filesystem::absolute(argv[1]).string();
    bench::ScratchFolder folder;
    struct Case {
        const char* name;
        uint32_t every_ms;
    } cases[] = {{"10 min, 4 humans, 128 ticks/s, a key per 300 ms each", 300},
                 {"10 min, 4 humans, 128 ticks/s, a key in every pass", 0}};
    for (const auto& c : cases) {
        const std::size_t size = long_game(c.every_ms);
        std::printf("%s|%.1f KB|< 200 KB|%s|last.rec\n", c.name, size / 1024.0,
                    size < 200 * 1024 ? "ok" : "MISS");
    }
    for (const auto& e : std::filesystem::directory_iterator(golden)) {
        const std::string name = e.path().stem().string();
        if (e.path().extension() != ".rec" || name.rfind("coilgfx_", 0) != 0) continue;
        headless::Setup s;
        s.folder = COIL_DATA_DIR;
        headless::start_replay(e.path().string(), s);
        const auto t0 = std::chrono::steady_clock::now();
        headless::run(UINT32_MAX);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        std::printf("replay of %s|%.1f ms||| %u passes, %.1f s of game time\n", name.c_str(), ms,
                    rec::outcome_now().passes, plat::ticks_ms() / 1000.0);
        headless::finish();
    }
    return 0;
}
