/*
 * Queues keys on the fake keyboard, runs input_stage once per pass and checks what it leaves
 * behind. Keys taken in this pass stand in ::game.QQQ, those held for later in DDD, and the
 * headings in ::arena.DI; tick then takes the snakes' order from QQQ. State carries over from one
 * pass to the next within a test, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "arena/arena.h"
#include "files/settings.h"
#include "game/input.h"
#include "game/loop.h"
#include "game/state.h"
#include "platform/fake/fake.h"
#include "platform/keyboard.h"

namespace {

// Two human players moving right, keys up, left, right, down.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::fake::install();
        ::cfg.NUMP = 2;
        ::cfg.NOFBTS = 0;
        ::cfg.KE[1] = "wads";
        ::cfg.KE[2] = "ijlk";
        ::cfg.KE[3] = "8465";
        ::cfg.KE[4] = std::string("\x48\x4b\x4d\x50", 4);  // the arrow keys' codes
        // Headings are 1 right, 2 down, 3 left and 4 up. The key strings run up, left, right,
        // down, so their positions 1 to 4 stand for headings 4, 3, 1 and 2.
        for (int i = 1; i <= 4; ++i) {
            ::arena.DI[i] = 1;
            ::arena.DLOG[i] = 1;
        }
    }
    void TearDown() override { plat::fake::uninstall(); }
    void pass(const std::string& keys) {
        plat::fake::keys(keys);
        input_stage();
    }
};

}  // namespace

TEST_F(Input, TwoPlayersInOnePassKeepTheirOrder) {
    pass("iw");
    EXPECT_EQ(::game.QQQ, "iw");
    EXPECT_EQ(::arena.DI[1], 4);
    EXPECT_EQ(::arena.DI[2], 4);
    tick();
    // Player 2's "i" was typed before player 1's "w", so snake 2 comes first.
    EXPECT_EQ(::game.ORDER[1], 2);
    EXPECT_EQ(::game.ORDER[2], 1);
}

TEST_F(Input, SecondKeyOfOnePlayerWaitsOnlyWithTheKeyBuffer) {
    pass("ws");  // up, then down: only up counts now
    EXPECT_EQ(::game.QQQ, "w");
    EXPECT_EQ(::arena.DI[1], 4);
    pass("");
    EXPECT_EQ(::game.QQQ, "");

    ::cfg.KBUF = true;
    ::arena.DI[1] = 1;
    pass("wd");
    EXPECT_EQ(::game.QQQ, "w");
    EXPECT_EQ(::game.DDD, "d");
    // An empty pass still runs the stage, which moves the held "d" from DDD to QQQ.
    pass("");
    EXPECT_EQ(::game.QQQ, "d");
    EXPECT_EQ(::arena.DI[1], 1);
}

TEST_F(Input, RunsOfOneKeyCollapseWithoutRelativeControl) {
    ::cfg.KBUF = true;
    pass("www");
    EXPECT_EQ(::game.QQQ, "w");
    EXPECT_EQ(::game.DDD, "");
    // The double "w" shrinks to one, leaving "wdw". The last "w" survives because "d" separates it
    // from the first.
    pass("wwdw");
    EXPECT_EQ(::game.QQQ, "w");
    EXPECT_EQ(::game.DDD, "dw");
}

TEST_F(Input, OppositeDirectionOnlyReversesADoubleHead) {
    ::arena.PIX[1][1] = 12;
    ::arena.PIY[1][1] = 5;
    ::arena.PIX[1][2] = 11;
    ::arena.PIY[1][2] = 5;
    ::arena.PIX[1][3] = 10;
    ::arena.PIY[1][3] = 5;
    ::arena.NV[1] = ::arena.NI[1] = 3;
    pass("a");
    EXPECT_EQ(::arena.DI[1], 1);
    EXPECT_EQ(::arena.PIX[1][1], 12);
    ::arena.DHEAD[1] = true;
    // The same key now turns the body round: the old tail at x 10 becomes segment 1, the head.
    pass("a");
    EXPECT_EQ(::arena.DI[1], 3);
    EXPECT_EQ(::arena.PIX[1][1], 10);
}

TEST_F(Input, PauseAndResume) {
    pass("p");
    EXPECT_TRUE(::game.PAUSE);
    pass("d");  // resumes, and the key takes effect
    EXPECT_FALSE(::game.PAUSE);
    EXPECT_EQ(::game.QQQ, "d");
    pass("pw");  // paused and resumed in the same pass
    EXPECT_FALSE(::game.PAUSE);
    EXPECT_EQ(::arena.DI[1], 4);
    pass("p");
    pass("p");  // a 'p' that resumes does not pause again
    EXPECT_FALSE(::game.PAUSE);
}

TEST_F(Input, EscEndsAfterThePassAndTheOtherKeysStillCount) {
    // The hex escape stops at "i", which is no hex digit; a letter from a to f there would be read
    // as part of it.
    pass("w\x1bi");
    EXPECT_TRUE(::arena.EXT);
    EXPECT_EQ(::game.QQQ, "wi");
}

TEST_F(Input, ArrowsSteerTheFoodAndTheirPlayer) {
    ::cfg.NUMP = 4;
    ::arena.DI[4] = 1;
    // The cases build on each other. Right (77) comes while snake 4 heads left, so its heading
    // stays 3 although the food turns to 1; down (80) is then a legal turn from left.
    struct Case {
        uint8_t scan;
        int16_t dp, di;
    } cases[] = {{72, 4, 4}, {75, 3, 3}, {77, 1, 3}, {80, 2, 2}};
    for (const auto& c : cases) {
        pass(std::string(1, '\0') + static_cast<char>(c.scan));
        EXPECT_EQ(::food.DP, c.dp) << int(c.scan);
        EXPECT_EQ(::arena.DI[4], c.di) << int(c.scan);
    }
    EXPECT_FALSE(::game.PAUSE);  // the down arrow's code is 'P', which does not pause
}

TEST_F(Input, SlashAsksForAFoodWall) {
    pass("/");
    EXPECT_TRUE(::food.WW);
}

TEST_F(Input, RelativeControlTurnsFromTheLastAskedHeading) {
    ::cfg.RC = true;
    ::cfg.KBUF = true;
    pass("d");  // right turn from heading right: down
    EXPECT_EQ(::game.QQQ, "s");
    EXPECT_EQ(::arena.DLOG[1], 2);
    EXPECT_EQ(::arena.DI[1], 2);
    // DLOG follows the turns asked for, not those taken: from 2 (down) it goes to 3 and then 4.
    // Each turn is stored as the key of its absolute heading, "a" for left and "w" for up, and the
    // second waits in DDD.
    pass("dd");  // two right turns add up; nothing collapses under relative control
    EXPECT_EQ(::arena.DLOG[1], 4);
    EXPECT_EQ(::game.QQQ, "a");
    EXPECT_EQ(::game.DDD, "w");
}

TEST_F(Input, KeysOfPlayersAboveTheNumberOfSnakesTakeASlotButSteerNothing) {
    // "8" is player 3's up key, but only two snakes play, so DI[3] keeps its starting 1.
    pass("8i");
    EXPECT_EQ(::game.QQQ, "8i");
    EXPECT_EQ(::arena.DI[3], 1);
    EXPECT_EQ(::arena.DI[2], 4);
}
