// The tick rate the game loop reaches on the real clock: a game of four computer players at
// 1280 x 1024 with 16-pixel cells (screen in memory, no back end), its delay calibrated as in
// the first game after a speed change, run for a number of seconds. Prints one line:
//   NCYCLES F start-FDEL final-FDEL settled-after-s ticks-per-s ticks
// F is the whole number of milliseconds nearest 1000 / NCYCLES; the delay settles when FDEL
// changes for the last time (0 when it never changes); the rate is taken over the ticks after
// that (after the first half second when it never changes). "settled-after-s" is -1 when FDEL
// still changed in the last two seconds.
//   tick_rate NCYCLES START-FDEL SECONDS
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/game_setup.h"
#include "files/settings.h"
#include "game/headless.h"
#include "game/state.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tick_rate NCYCLES START-FDEL SECONDS\n");
        return 2;
    }
    const auto ncycles = static_cast<uint16_t>(std::atoi(argv[1]));
    const int32_t start_fdel = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    const int f = static_cast<int>(std::lround(1000.0 / ncycles));

    headless::Setup s = bench::four_bots(false, 4, 16, ncycles, start_fdel);
    s.real_clock = true;
    headless::start(s);
    ::game.FIRSTRUN = true;

    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    auto since = [t0] { return std::chrono::duration<double>(clock::now() - t0).count(); };
    std::vector<double> ticks;
    ticks.reserve(static_cast<std::size_t>(seconds * 200) + 16);
    int32_t fdel = ::cfg.FDEL;
    double settled = 0;
    for (double t = 0; t < seconds; t = since()) {
        headless::pass();
        ticks.push_back(since());
        if (::cfg.FDEL != fdel) {
            fdel = ::cfg.FDEL;
            settled = ticks.back();
        }
        if (headless::ended()) {
            std::fprintf(stderr, "the game ended: no room for a snake\n");
            return 1;
        }
    }
    const double from = settled > 0 ? settled : 0.5;
    std::size_t first = 0;
    while (first < ticks.size() && ticks[first] <= from) ++first;
    double rate = 0;
    if (ticks.size() > first + 1)
        rate = static_cast<double>(ticks.size() - 1 - first) / (ticks.back() - ticks[first]);
    std::printf("%u %d %d %d %.1f %.3f %zu\n", ncycles, f, start_fdel, ::cfg.FDEL,
                settled > seconds - 2 ? -1.0 : settled, rate, ticks.size());
    return 0;
}
