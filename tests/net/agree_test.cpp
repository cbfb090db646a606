// The checksum both sides of a session compare: every part of the game's state it stands for
// changes it, and what a client that joined late never saw (segments beyond a snake's) does not.
#include <gtest/gtest.h>

#include <functional>

#include "arena/arena.h"
#include "game/headless.h"
#include "game/net/agree.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "tests/support/players.h"

namespace {

// Plays 60 passes of a headless four-snake game, takes its checksum, then alters one piece of
// state at a time and expects the sum to move. The globals arena and food are copied before each
// change and put back after it, so every row is measured against the same sum.
TEST(Agree, EveryPartOfTheStateIsInTheChecksum) {
    plat::set_throw_on_failure(true);
    headless::Setup s;
    s.folder = TEST_DATA_DIR;
    s.settings = headless::settings_of(TEST_DATA_DIR);
    players::four(s.settings, 4, 4);
    s.seed = 5;
    s.draw = false;
    headless::start(s);
    headless::run(60);
    // The rows need a living snake 2: clearing LI[2] on a dead one would change nothing.
    ASSERT_TRUE(arena.LI[2]);
    ASSERT_GT(arena.NV[2], 2);
    const uint32_t sum = agree::state_sum();
    // Each change must give a different value: DI % 4 + 1 turns 4 into 1 and 1 into 2, staying
    // within 1 to 4.
    const std::pair<const char*, std::function<void()>> parts[] = {
        {"the arena's width", [] { --arena.HM; }},
        {"the arena's height", [] { --arena.VM; }},
        {"a cell", [] { arena.MAP[3][3] = arena.MAP[3][3] == 5 ? 0 : 5; }},
        {"a snake alive", [] { arena.LI[2] = false; }},
        {"its segments stored", [] { --arena.NV[2]; }},
        {"its length", [] { ++arena.NI[2]; }},
        {"its heading", [] { arena.DI[2] = static_cast<int16_t>(arena.DI[2] % 4 + 1); }},
        {"its immunity", [] { arena.IMI[2] = !arena.IMI[2]; }},
        {"its turning back", [] { arena.DHEAD[2] = !arena.DHEAD[2]; }},
        {"its count to come back", [] { ++arena.COUNTER[2]; }},
        {"a segment's column", [] { ++arena.PIX[2][arena.NV[2]]; }},
        {"a segment's row", [] { ++arena.PIY[2][arena.NV[2]]; }},
        {"its kills", [] { ++arena.FRAGI[2]; }},
        {"its deaths", [] { ++arena.DEATHI[2]; }},
        {"the food's column", [] { ++food.XPI[1]; }},
        {"the food's row", [] { ++food.YPI[1]; }},
        {"the food's way", [] { food.DP = static_cast<int16_t>(food.DP % 4 + 1); }},
        {"the next food wall", [] { ++food.ND; }},
    };
    for (const auto& [what, change] : parts) {
        const ArenaState a = arena;
        const FoodState f = food;
        change();
        EXPECT_NE(agree::state_sum(), sum) << what;
        arena = a;
        food = f;
        // Stops the test here, since a leftover change would make later rows differ whatever they
        // did.
        ASSERT_EQ(agree::state_sum(), sum) << "put back after " << what;
    }
    // NV[2] is the last index that counts, so one past it must not.
    ++arena.PIX[2][arena.NV[2] + 1];
    EXPECT_EQ(agree::state_sum(), sum) << "a segment the snake does not have";
    // The sum still matched just above, so only the new seed can move it.
    plat::randseed(1234567);
    EXPECT_NE(agree::state_sum(), sum) << "the random generator";
    headless::finish();
    plat::set_throw_on_failure(false);
}

}  // namespace
