// What one picture costs in the window: a tick's worth of changed cells (8 squares) and the
// whole screen, at each of the four modes, on the display in $DISPLAY (run it under Xvfb).
// Prints the median and the 99th percentile in milliseconds. For example:
//   xvfb-run -s "-screen 0 1280x1024x24" build/bench/present_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "draw/draw.h"
#include "files/settings.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/sdl/sdl_backend.h"

namespace {

constexpr int RUNS = 400;

struct Figures {
    double median, p99;
};

template <class F>
Figures measure(F prepare) {
    std::vector<double> ms;
    ms.reserve(RUNS);
    for (int i = 0; i < RUNS; ++i) {
        prepare(i);
        auto t0 = std::chrono::steady_clock::now();
        plat::sdl::present();
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        plat::pump(0);  // events between pictures, as the game's wait points take them
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 99 / 100]};
}

}  // namespace

int main() {
    plat::sdl::install();
    std::printf("%-10s %-22s %-24s %-24s\n", "mode", "window (picture)", "8 cells: median / p99",
                "whole: median / p99");
    for (int16_t r = 1; r <= 4; ++r) {
        ::cfg.RESCODE = r;
        GRAPH_INIT();
        const int w = plat::gfx::width(), h = plat::gfx::height();
        ::cfg.ES = static_cast<int16_t>((w + 20) / 40 + 3);  // the default cell size of the mode
        const int hm = w / ::cfg.ES, vm = (h - 11) / ::cfg.ES;
        // Let the window settle: mapped, sized and shown once in full.
        for (uint64_t until = plat::ticks_ms() + 300; plat::ticks_ms() < until;) plat::pump(10);

        Figures cells = measure([&](int i) {
            for (int k = 0; k < 8; ++k) {
                fill_color(static_cast<int16_t>(1 + (i + k) % 15));
                SQUARE(static_cast<int16_t>((i * 7 + k * 13) % hm),
                       static_cast<int16_t>((i * 3 + k * 29) % vm));
            }
        });
        Figures whole = measure([](int) { plat::gfx::mark_all_dirty(); });

        plat::sdl::Layout l = plat::sdl::layout();
        char mode[16], win[32];
        std::snprintf(mode, sizeof mode, "%dx%d", w, h);
        std::snprintf(win, sizeof win, "%dx%d (%dx%d)", l.window_w, l.window_h, l.picture_w,
                      l.picture_h);
        std::printf("%-10s %-22s %8.3f / %-13.3f %8.3f / %-13.3f\n", mode, win, cells.median,
                    cells.p99, whole.median, whole.p99);
        std::fflush(stdout);
    }
    graph_done();
    return 0;
}
