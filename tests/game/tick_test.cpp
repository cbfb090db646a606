// The tick and the input stage as the game loop runs them: which snake moves when, when effects
// end, when eaten food counts, and how the keys of one pass become the next tick's move order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/arena.h"
#include "bots/bots.h"
#include "controls/controls.h"
#include "files/settings.h"
#include "game/headless.h"
#include "game/input.h"
#include "game/loop.h"
#include "game/state.h"
#include "platform/fake/fake.h"
#include "tests/arena/arena_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/support/invariants.h"
#include "tests/support/players.h"

namespace {

class Tick : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        plat::fake::install();
        players::four(::cfg, 2, 0);
    }
    void TearDown() override {
        plat::fake::uninstall();
        ArenaTest::TearDown();
    }
};

// Snake 1 heading right and snake 2 heading up both aim at cell (4, 2).
const std::vector<std::string> CROSSING = {
    "#######", "#.....#", "#11a..#", "#...b.#", "#...2.#", "#...2.#", "#######",
};

// Snake 2 alone, heading left, with room for snake 1 above it.
const std::vector<std::string> SNAKE_2_ALONE = {
    "##############", "#............#", "#............#", "#..b2........#", "##############",
};

}  // namespace

TEST_F(Tick, ImmunityAndDoubleHeadEndAfterTheirCounts) {
    struct Case {
        const char* effect;
        bool* flag;
        int16_t* count;
    } cases[] = {{"immunity", ::arena.IMI, ::arena.IMC},
                 {"double head", ::arena.DHEAD, ::arena.DHC}};
    for (const auto& c : cases) {
        picture({"#########", "#1a.....#", "#########"});
        ::cfg.NUMP = 1;
        c.flag[1] = true;
        c.count[1] = 3;
        tick();
        tick();
        EXPECT_TRUE(c.flag[1]) << c.effect << " ended early";
        EXPECT_EQ(c.count[1], 1) << c.effect;
        tick();
        EXPECT_FALSE(c.flag[1]) << c.effect << " outlived its count";
        EXPECT_EQ(c.count[1], 0) << c.effect;
        c.flag[1] = false;
    }
}

TEST_F(Tick, ADeadComputerPlayerIsBackAtTheStartOfTheTickAndMovesInIt) {
    picture(SNAKE_2_ALONE);
    ::cfg.NOFBTS = 1;
    ::arena.LI[1] = false;
    ::arena.NI[1] = 0;
    tick();
    ASSERT_TRUE(::arena.LI[1]);
    EXPECT_TRUE(::arena.MOVED[1]);
    EXPECT_EQ(::arena.NI[1], 3);
    // Placed with its tail at some x, head at x + 2, then one step right.
    EXPECT_EQ(::arena.NV[1], 3);
    EXPECT_EQ(::arena.PIX[1][1], ::arena.PIX[1][3] + 2);
    EXPECT_EQ(::arena.MAP[::arena.PIX[1][1]][::arena.PIY[1][1]], 1);
    EXPECT_EQ(arena_faults(), "");
}

TEST_F(Tick, ADeadHumanWaitsForItsCountdownAndAKeyOfItsOwn) {
    picture(SNAKE_2_ALONE);
    ::cfg.NOFBTS = 0;
    ::arena.LI[1] = false;
    ::arena.COUNTER[1] = 2;
    ::game.QQQ = "";
    tick();
    EXPECT_FALSE(::arena.LI[1]) << "a human came back without a key";
    ::game.QQQ = "w";
    tick();  // the countdown reaches 0 in this tick, so the key counts
    EXPECT_TRUE(::arena.LI[1]);
    EXPECT_TRUE(::arena.MOVED[1]);
}

TEST_F(Tick, TheKeysOfThePassSetTheMoveOrderAndASharedKeyBelongsToTheHighestPlayer) {
    struct Case {
        std::string ke2, qqq;
        uint8_t first;  // ORDER[1]
        uint8_t cell;   // who took the contested cell
    } cases[] = {
        {"ijlk", "", 0, 1},   // no keys: by number
        {"ijlk", "i", 2, 2},  // snake 2 pressed a key and moves first
        {"ijlk", "wi", 1, 1},
        {"wjlk", "w", 2, 2},  // 'w' stands in both strings: it is snake 2's key
        {"ijlk", "?", 0, 1},  // in no key string: no order
    };
    for (const auto& c : cases) {
        picture(CROSSING);
        ::cfg.KE[2] = c.ke2;
        ::game.QQQ = c.qqq;
        tick();
        EXPECT_EQ(::game.ORDER[1], c.first) << "keys \"" << c.qqq << "\", KE[2] " << c.ke2;
        EXPECT_EQ(::arena.MAP[4][2], c.cell) << "keys \"" << c.qqq << "\", KE[2] " << c.ke2;
    }
}

TEST_F(Tick, FoodReachedInOneTickIsEatenInTheNextWithTheEffectsRolledThen) {
    struct Case {
        int eater;
        std::vector<std::string> rows;
    } cases[] = {
        {1, {"#########", "#11a*...#", "#########", "#b2.....#", "#########"}},
        {2, {"#########", "#a1.....#", "#########", "#22b*...#", "#########"}},
    };
    for (const auto& c : cases) {
        picture(c.rows);
        const int e = c.eater;
        ::cfg.IMMC = 7;
        ::cfg.DHHC = 9;
        tick();
        EXPECT_TRUE(::arena.PRII[e]) << "snake " << e << ": the take was not remembered";
        EXPECT_EQ(::arena.NI[e], 3)
            << "snake " << e << ": the food took effect in the tick it was reached";
        EXPECT_FALSE(::arena.IMI[e]);
        // The next food out of the way, and the effects rolled when the old one was taken.
        ::food.XPI[1] = 7;
        ::food.YPI[1] = e == 1 ? 3 : 1;
        ::food.BAD = false;
        ::food.IMM = true;
        ::food.DHH = true;
        tick();
        EXPECT_FALSE(::arena.PRII[e]);
        EXPECT_EQ(::arena.NI[e], 4) << "snake " << e;
        EXPECT_EQ(::arena.NV[e], 4) << "snake " << e;
        EXPECT_TRUE(::arena.IMI[e] && ::arena.DHEAD[e]) << "snake " << e;
        EXPECT_EQ(::arena.IMC[e], 7);
        EXPECT_EQ(::arena.DHC[e], 9);
        ::arena.IMI[e] = ::arena.DHEAD[e] = false;
        ::arena.IMC[e] = ::arena.DHC[e] = 0;
    }
}

TEST_F(Tick, ComputerPlayersChooseKeysWhileTheGameIsPaused) {
    picture({"#########", "#...*...#", "#.......#", "#..1a...#", "#.......#", "#########"});
    ::cfg.NUMP = 1;
    ::cfg.NOFBTS = 1;
    BOT_PRECALC();
    ::game.PAUSE = true;
    input_stage();
    EXPECT_TRUE(::game.PAUSE);
    EXPECT_EQ(::arena.DI[1], 4) << "the paused bot did not turn towards the food";
    EXPECT_EQ(::arena.PIX[1][1], 4);
}

TEST_F(Tick, RepeatedKeysAreKeptOnlyUnderRelativeControl) {
    struct Case {
        bool rc;
        const char *qqq, *ddd;
    } cases[] = {{false, "w", ""}, {true, "d", "dd"}};
    for (const auto& c : cases) {
        picture({"#########", "#.......#", "#..1a...#", "#.......#", "#########"});
        ::cfg.NUMP = 1;
        ::cfg.RC = c.rc;
        ::cfg.KBUF = true;
        ::game.DDD.clear();
        // Up three times: under relative control each becomes the key of the heading (right).
        plat::fake::keys("www");
        input_stage();
        EXPECT_EQ(::game.QQQ, c.qqq) << "relative control " << c.rc;
        EXPECT_EQ(::game.DDD, c.ddd) << "relative control " << c.rc;
    }
}

namespace {
using WholeGame = GameFixture;
}

TEST_F(WholeGame, MoreComputerPlayersThanSnakesLeaveTheOtherSlotsEmpty) {
    headless::Setup s;
    s.folder = TEST_DATA_DIR;
    s.settings = headless::settings_of(TEST_DATA_DIR);
    s.settings.NUMP = 1;
    s.settings.NOFBTS = 3;
    s.settings.NCYCLES = 128;
    s.settings.FDEL = 1;
    headless::start(s);
    bool slot_taken = false;
    for (int p = 0; p < 300 && headless::pass(); ++p) {
        ASSERT_TRUE(::arena.LI[1]);
        ASSERT_FALSE(::arena.LI[2] || ::arena.LI[3] || ::arena.LI[4]) << "pass " << p;
        ASSERT_EQ(arena_faults(), "") << "pass " << p;
        for (char q : ::game.QQQ) slot_taken = slot_taken || WHKEY(q) > 1;
    }
    // The absent bots' keys are queued like any other and take slots of the move order.
    EXPECT_TRUE(slot_taken);
}
