// Game controllers in the window back end, measured with four of SDL's virtual controllers in
// this process (run it under Xvfb: xvfb-run -s "-screen 0 640x480x24" build/bench/pads_rate).
//
// Keys without loss: a second thread presses every controller at a steady rate (each press lets
// go of the last direction and presses the next one round, so each pad changes once per
// period), while the main thread waits as a running game does: a delay of FDEL milliseconds per
// tick, then the key queue is read. Prints, per rate and tick rate, the presses made and the
// keys that reached the queue in order.
//
// Processor use of the waits alone (menu, paused game, running game) without and with one
// controller plugged in: the controllers are read between waits, since SDL cannot wake the
// program for them.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "game/pads.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/pads.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/pads/virtual_pad.h"

namespace {

using clk = std::chrono::steady_clock;

constexpr SDL_GameControllerButton ROUND[4] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
// The keys of ROUND[0..3] in each player's key string (up, left, down, right).
constexpr int ROUND_POS[4] = {0, 1, 3, 2};

struct Result {
    long sent = 0, got = 0, out_of_order = 0;
};

Result run(std::vector<std::unique_ptr<VirtualPad>>& pads, int per_second, int ticks_per_second,
           double seconds) {
    const int n = static_cast<int>(pads.size());
    std::atomic<bool> done{false};
    std::vector<long> sent(n + 1, 0);
    std::thread driver([&] {
        const auto period = std::chrono::nanoseconds(1000000000LL / per_second);
        const auto start = clk::now();
        const auto end = start + std::chrono::duration_cast<clk::duration>(
                                     std::chrono::duration<double>(seconds));
        for (long k = 0;; ++k) {
            const auto at = start + k * period;
            if (at >= end) break;
            std::this_thread::sleep_until(at);
            for (int i = 0; i < n; ++i) {
                if (k > 0) pads[i]->release(ROUND[(k - 1) % 4]);
                pads[i]->press(ROUND[k % 4]);
                ++sent[i + 1];
            }
        }
        // The last press is held for a period too, as every other one.
        std::this_thread::sleep_until(clk::now() + period);
        for (int i = 0; i < n; ++i) pads[i]->release(ROUND[(sent[i + 1] - 1) % 4]);
        done = true;
    });
    Result r;
    std::vector<long> next(n + 1, 0);
    const uint16_t fdel = static_cast<uint16_t>(1000 / ticks_per_second);
    auto take = [&] {
        while (plat::keypressed()) {
            const char c = static_cast<char>(plat::readkey());
            for (int p = 1; p <= n; ++p) {
                const auto at = ::cfg.KE[p].find(c);
                if (at == std::string::npos) continue;
                ++r.got;
                if (static_cast<int>(at) != ROUND_POS[next[p] % 4]) ++r.out_of_order;
                for (int k = 0; k < 4; ++k)
                    if (ROUND_POS[k] == static_cast<int>(at)) next[p] = k + 1;
            }
        }
    };
    while (!done) {
        plat::delay(fdel);
        take();
    }
    driver.join();
    for (int i = 0; i < 3; ++i) {
        plat::delay(fdel);
        take();
    }
    for (int p = 1; p <= n; ++p) r.sent += sent[p];
    return r;
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Percent of a core spent waiting as the program does in one place for `seconds`.
template <class Wait>
double cpu_of(double seconds, Wait wait) {
    const double c0 = cpu_seconds();
    const auto t0 = clk::now();
    while (std::chrono::duration<double>(clk::now() - t0).count() < seconds) wait();
    return (cpu_seconds() - c0) / seconds * 100;
}

void cpu_row(const char* label, double seconds) {
    plat::set_pad_in_game(false);
    const double menu = cpu_of(seconds, [] { plat::keypressed_wait(plat::KEY_WAIT_MS); });
    plat::set_pad_in_game(true);
    ::game.PAUSE = true;
    const double paused = cpu_of(seconds, [] { plat::keypressed_wait(100); });
    ::game.PAUSE = false;
    const double game = cpu_of(seconds, [] {
        plat::delay(50);
        plat::keypressed();
    });
    std::printf("cpu %-24s menu %.3f %%  paused %.3f %%  game-20 %.3f %%\n", label, menu, paused,
                game);
    std::fflush(stdout);
}

}  // namespace

int main() {
    text_build = false;
    ::cfg.RESCODE = 1;
    ::cfg.NOFBTS = 0;
    ::cfg.NUMP = 4;
    ::cfg.KE[1] = "tfhg";
    ::cfg.KE[2] = "wads";
    ::cfg.KE[3] = "ijlk";
    ::cfg.KE[4] = "8465";
    plat::sdl::install();
    plat::set_pad_players(&pad_players());
    GRAPH_INIT();
    for (uint64_t until = plat::ticks_ms() + 300; plat::ticks_ms() < until;) plat::pump(10);

    cpu_row("no controller", 3);
    std::vector<std::unique_ptr<VirtualPad>> pads;
    pads.push_back(std::make_unique<VirtualPad>());
    plat::pump(0);
    cpu_row("one controller", 3);
    for (int i = 0; i < 3; ++i) pads.push_back(std::make_unique<VirtualPad>());
    plat::pump(0);
    plat::clear_keys();

    plat::set_pad_in_game(true);
    std::printf("%-18s %-14s %-8s %-8s %-8s %s\n", "presses/s/pad", "ticks/s", "sent", "got",
                "lost", "out of order");
    for (int tps : {10, 125}) {
        for (int rate : {10, 30, 60, 80, 100, 125, 150, 250}) {
            const Result r = run(pads, rate, tps, 2.0);
            std::printf("%-18d %-14d %-8ld %-8ld %-8ld %ld\n", rate, tps, r.sent, r.got,
                        r.sent - r.got, r.out_of_order);
            std::fflush(stdout);
        }
    }
    plat::set_pad_in_game(false);
    pads.clear();
    graph_done();
    return 0;
}
