// What one pass of a running game costs with four computer players: the tick (moves, food,
// score panel) and the input stage in which the computer players choose their keys, on the fake
// clock with no back end. Built twice: with the graphics drawing layer (the rules alone, with the
// screen closed so that drawing does nothing, and drawing at 640 x 480 and 1280 x 1024) and with
// the text drawing layer. Each benchmark reports the median and the 99th percentile of single
// passes besides Google Benchmark's mean.
//
//   tick_gfx_bench                    the benchmarks
//   tick_gfx_bench --passes N NAME    N passes of one case and nothing else (for callgrind:
//                                     --toggle-collect='*measured_passes*')
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/game_setup.h"
#include "game/headless.h"

namespace {

struct Case {
    const char* name;
    int16_t rescode, es;
    bool draw;
};

#ifdef COIL_BENCH_TEXT
constexpr bool TEXT = true;
constexpr Case CASES[] = {{"text", 1, 8, true}};
#else
constexpr bool TEXT = false;
// The smallest cells of each mode: the whole grid of 80 columns in use.
constexpr Case CASES[] = {
    {"rules", 1, 8, false}, {"640x480", 1, 8, true}, {"1280x1024", 4, 16, true}};
#endif

// Snakes of a game a while under way, not the short ones of its first ticks.
constexpr int WARM_UP = 300;

void begin(const Case& c) {
    headless::Setup s = bench::four_bots(TEXT, c.rescode, c.es, 20, 50);
    // With the screen closed every drawing operation is clipped away at once.
    s.draw = c.draw;
    headless::start(s);
}

// A game that found no room for a snake has ended: a new one, outside the timing.
void keep_going(const Case& c) {
    if (headless::ended()) begin(c);
}

void advance(const Case& c, long n) {
    for (long i = 0; i < n; ++i) {
        headless::pass();
        keep_going(c);
    }
}

// The passes callgrind counts, apart from the warm-up.
__attribute__((noinline)) void measured_passes(const Case& c, long n) { advance(c, n); }

void BM_Pass(benchmark::State& state, const Case* c) {
    begin(*c);
    advance(*c, WARM_UP);
    std::vector<double> us;
    us.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        headless::pass();
        const auto t1 = std::chrono::steady_clock::now();
        if (us.size() < us.capacity())
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        if (headless::ended()) {
            state.PauseTiming();
            begin(*c);
            state.ResumeTiming();
        }
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[us.size() * 99 / 100];
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--passes") == 0) {
        for (const Case& c : CASES) {
            if (c.name != std::string(argv[3])) continue;
            begin(c);
            advance(c, WARM_UP);
            measured_passes(c, std::atol(argv[2]));
            return 0;
        }
        std::fprintf(stderr, "no case %s\n", argv[3]);
        return 2;
    }
    for (const Case& c : CASES)
        benchmark::RegisterBenchmark((std::string("pass/") + c.name).c_str(), BM_Pass, &c)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
