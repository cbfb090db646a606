// The tick and the input stage as the game loop runs them: which snake moves when, when effects
// end, when eaten food counts, and how the keys of one pass become the next tick's move order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arena/arena.h"
#include "bot_new2/bots.h"
#include "controls/controls.h"
#include "files/settings.h"
#include "game/game.h"
#include "platform/fake/fake.h"
#include "tests/arena/arena_fixture.h"
#include "tests/support/game_fixture.h"
#include "tests/support/invariants.h"

namespace {

class Tick : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        plat::fake::install();
        KE[1] = "wads";
        KE[2] = "ijlk";
        KE[3] = "tfhg";
        KE[4] = "8465";
        NUMP = 2;
        NOFBTS = 0;
    }
    void TearDown() override {
        plat::fake::uninstall();
        ArenaTest::TearDown();
    }
};

// Snake 1 heading right and snake 2 heading up both aim at cell (4, 2).
const std::vector<std::string> CROSSING = {
    "#######",
    "#.....#",
    "#11a..#",
    "#...b.#",
    "#...2.#",
    "#...2.#",
    "#######",
};

// Snake 2 alone, heading left, with room for snake 1 above it.
const std::vector<std::string> SNAKE_2_ALONE = {
    "##############",
    "#............#",
    "#............#",
    "#..b2........#",
    "##############",
};

}  // namespace

TEST_F(Tick, ImmunityAndDoubleHeadEndAfterTheirCounts) {
    struct Case {
        const char* effect;
        bool* flag;
        int16_t* count;
    } cases[] = {{"immunity", IMI, IMC}, {"double head", DHEAD, DHC}};
    for (const auto& c : cases) {
        picture({"#########", "#1a.....#", "#########"});
        NUMP = 1;
        c.flag[1] = true;
        c.count[1] = 3;
        TICK();
        TICK();
        EXPECT_TRUE(c.flag[1]) << c.effect << " ended early";
        EXPECT_EQ(c.count[1], 1) << c.effect;
        TICK();
        EXPECT_FALSE(c.flag[1]) << c.effect << " outlived its count";
        EXPECT_EQ(c.count[1], 0) << c.effect;
        c.flag[1] = false;
    }
}

TEST_F(Tick, ADeadComputerPlayerIsBackAtTheStartOfTheTickAndMovesInIt) {
    picture(SNAKE_2_ALONE);
    NOFBTS = 1;
    LI[1] = false;
    NI[1] = 0;
    TICK();
    ASSERT_TRUE(LI[1]);
    EXPECT_TRUE(MOVED[1]);
    EXPECT_EQ(NI[1], 3);
    // Placed with its tail at some x, head at x + 2, then one step right.
    EXPECT_EQ(NV[1], 3);
    EXPECT_EQ(PIX[1][1], PIX[1][3] + 2);
    EXPECT_EQ(MAP[PIX[1][1]][PIY[1][1]], 1);
    EXPECT_EQ(arena_faults(), "");
}

TEST_F(Tick, ADeadHumanWaitsForItsCountdownAndAKeyOfItsOwn) {
    picture(SNAKE_2_ALONE);
    NOFBTS = 0;
    LI[1] = false;
    COUNTER[1] = 2;
    QQQ = "";
    TICK();
    EXPECT_FALSE(LI[1]) << "a human came back without a key";
    QQQ = "w";
    TICK();  // the countdown reaches 0 in this tick, so the key counts
    EXPECT_TRUE(LI[1]);
    EXPECT_TRUE(MOVED[1]);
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
        KE[2] = c.ke2;
        QQQ = c.qqq;
        TICK();
        EXPECT_EQ(ORDER[1], c.first) << "keys \"" << c.qqq << "\", KE[2] " << c.ke2;
        EXPECT_EQ(MAP[4][2], c.cell) << "keys \"" << c.qqq << "\", KE[2] " << c.ke2;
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
        IMMC = 7;
        DHHC = 9;
        TICK();
        EXPECT_TRUE(PRII[e]) << "snake " << e << ": the take was not remembered";
        EXPECT_EQ(NI[e], 3) << "snake " << e << ": the food took effect in the tick it was reached";
        EXPECT_FALSE(IMI[e]);
        // The next food out of the way, and the effects rolled when the old one was taken.
        XPI[1] = 7;
        YPI[1] = e == 1 ? 3 : 1;
        BAD = false;
        IMM = true;
        DHH = true;
        TICK();
        EXPECT_FALSE(PRII[e]);
        EXPECT_EQ(NI[e], 4) << "snake " << e;
        EXPECT_EQ(NV[e], 4) << "snake " << e;
        EXPECT_TRUE(IMI[e] && DHEAD[e]) << "snake " << e;
        EXPECT_EQ(IMC[e], 7);
        EXPECT_EQ(DHC[e], 9);
        IMI[e] = DHEAD[e] = false;
        IMC[e] = DHC[e] = 0;
    }
}

TEST_F(Tick, ComputerPlayersChooseKeysWhileTheGameIsPaused) {
    picture({"#########", "#...*...#", "#.......#", "#..1a...#", "#.......#", "#########"});
    NUMP = 1;
    NOFBTS = 1;
    BOT_PRECALC();
    PAUSE = true;
    INPUT_STAGE();
    EXPECT_TRUE(PAUSE);
    EXPECT_EQ(DI[1], 4) << "the paused bot did not turn towards the food";
    EXPECT_EQ(PIX[1][1], 4);
}

TEST_F(Tick, RepeatedKeysAreKeptOnlyUnderRelativeControl) {
    struct Case {
        bool rc;
        const char *qqq, *ddd;
    } cases[] = {{false, "w", ""}, {true, "d", "dd"}};
    for (const auto& c : cases) {
        picture({"#########", "#.......#", "#..1a...#", "#.......#", "#########"});
        NUMP = 1;
        RC = c.rc;
        KBUF = true;
        DDD.clear();
        // Up three times: under relative control each becomes the key of the heading (right).
        plat::fake::keys("www");
        INPUT_STAGE();
        EXPECT_EQ(QQQ, c.qqq) << "relative control " << c.rc;
        EXPECT_EQ(DDD, c.ddd) << "relative control " << c.rc;
    }
}

namespace {
using WholeGame = GameFixture;
}

TEST_F(WholeGame, MoreComputerPlayersThanSnakesLeaveTheOtherSlotsEmpty) {
    NUMP = 1;
    NOFBTS = 3;
    NCYCLES = 128;
    FDEL = 1;
    SCH();
    GAME_SETUP();
    PAUSE = false;
    bool slot_taken = false;
    for (int p = 0; p < 300 && !EXT; ++p) {
        TICK();
        INPUT_STAGE();
        ASSERT_TRUE(LI[1]);
        ASSERT_FALSE(LI[2] || LI[3] || LI[4]) << "pass " << p;
        ASSERT_EQ(arena_faults(), "") << "pass " << p;
        for (char q : QQQ) slot_taken = slot_taken || WHKEY(q) > 1;
    }
    // The absent bots' keys are queued like any other and take slots of the move order.
    EXPECT_TRUE(slot_taken);
}
