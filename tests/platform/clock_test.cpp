// The delay on the real clock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/backend.h"
#include "platform/clock.h"

namespace {

using steady = std::chrono::steady_clock;
using ms = std::chrono::milliseconds;

// Each delay counts from where the last one was due to end, so the work of a tick between two
// delays and each sleep's overshoot are taken out of the next delay: a run of delays keeps its
// schedule. Bounds on the schedule, not on speed: the work here takes a quarter of each delay.
TEST(Delay, ARunOfDelaysKeepsItsScheduleWithWorkBetweenThem) {
    plat::use_fake_clock(false);
    plat::set_backend(nullptr);
    constexpr int n = 25, length = 20, work = 5;
    const auto start = steady::now();
    for (int i = 0; i < n; ++i) {
        plat::delay(length);
        std::this_thread::sleep_for(ms(work));
    }
    const auto took = std::chrono::duration_cast<ms>(steady::now() - start).count();
    // The last delay's work is not absorbed by a delay after it.
    EXPECT_GE(took, n * length);
    EXPECT_LE(took, n * length + work + 2 * length) << "the work between delays was added to them";
}

}  // namespace
