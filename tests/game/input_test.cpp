#include <gtest/gtest.h>

#include <string>

#include "arena/arena.h"
#include "files/settings.h"
#include "game/game.h"
#include "platform/fake/fake.h"
#include "platform/keyboard.h"

namespace {

// Two human players moving right, keys up, left, right, down.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::fake::install();
        NUMP = 2;
        NOFBTS = 0;
        KE[1] = "wads";
        KE[2] = "ijlk";
        KE[3] = "8465";
        KE[4] = std::string("\x48\x4b\x4d\x50", 4);  // the arrow keys' codes
        for (int i = 1; i <= 4; ++i) {
            DI[i] = 1;
            DLOG[i] = 1;
        }
    }
    void TearDown() override { plat::fake::uninstall(); }
    void pass(const std::string& keys) {
        plat::fake::keys(keys);
        INPUT_STAGE();
    }
};

}  // namespace

TEST_F(Input, TwoPlayersInOnePassKeepTheirOrder) {
    pass("iw");
    EXPECT_EQ(QQQ, "iw");
    EXPECT_EQ(DI[1], 4);
    EXPECT_EQ(DI[2], 4);
    TICK();
    EXPECT_EQ(ORDER[1], 2);
    EXPECT_EQ(ORDER[2], 1);
}

TEST_F(Input, SecondKeyOfOnePlayerWaitsOnlyWithTheKeyBuffer) {
    pass("ws");  // up, then down: only up counts now
    EXPECT_EQ(QQQ, "w");
    EXPECT_EQ(DI[1], 4);
    pass("");
    EXPECT_EQ(QQQ, "");

    KBUF = true;
    DI[1] = 1;
    pass("wd");
    EXPECT_EQ(QQQ, "w");
    EXPECT_EQ(DDD, "d");
    pass("");
    EXPECT_EQ(QQQ, "d");
    EXPECT_EQ(DI[1], 1);
}

TEST_F(Input, RunsOfOneKeyCollapseWithoutRelativeControl) {
    KBUF = true;
    pass("www");
    EXPECT_EQ(QQQ, "w");
    EXPECT_EQ(DDD, "");
    pass("wwdw");
    EXPECT_EQ(QQQ, "w");
    EXPECT_EQ(DDD, "dw");
}

TEST_F(Input, OppositeDirectionOnlyReversesADoubleHead) {
    PIX[1][1] = 12; PIY[1][1] = 5;
    PIX[1][2] = 11; PIY[1][2] = 5;
    PIX[1][3] = 10; PIY[1][3] = 5;
    NV[1] = NI[1] = 3;
    pass("a");
    EXPECT_EQ(DI[1], 1);
    EXPECT_EQ(PIX[1][1], 12);
    DHEAD[1] = true;
    pass("a");
    EXPECT_EQ(DI[1], 3);
    EXPECT_EQ(PIX[1][1], 10);
}

TEST_F(Input, PauseAndResume) {
    pass("p");
    EXPECT_TRUE(PAUSE);
    pass("d");  // resumes, and the key takes effect
    EXPECT_FALSE(PAUSE);
    EXPECT_EQ(QQQ, "d");
    pass("pw");  // paused and resumed in the same pass
    EXPECT_FALSE(PAUSE);
    EXPECT_EQ(DI[1], 4);
    pass("p");
    pass("p");  // a 'p' that resumes does not pause again
    EXPECT_FALSE(PAUSE);
}

TEST_F(Input, EscEndsAfterThePassAndTheOtherKeysStillCount) {
    pass("w\x1bi");
    EXPECT_TRUE(EXT);
    EXPECT_EQ(QQQ, "wi");
}

TEST_F(Input, ArrowsSteerTheFoodAndTheirPlayer) {
    NUMP = 4;
    DI[4] = 1;
    struct Case {
        uint8_t scan;
        int16_t dp, di;
    } cases[] = {{72, 4, 4}, {75, 3, 3}, {77, 1, 3}, {80, 2, 2}};
    for (const auto& c : cases) {
        pass(std::string(1, '\0') + static_cast<char>(c.scan));
        EXPECT_EQ(DP, c.dp) << int(c.scan);
        EXPECT_EQ(DI[4], c.di) << int(c.scan);
    }
    EXPECT_FALSE(PAUSE);  // the down arrow's code is 'P', which does not pause
}

TEST_F(Input, SlashAsksForAFoodWall) {
    pass("/");
    EXPECT_TRUE(WW);
}

TEST_F(Input, RelativeControlTurnsFromTheLastAskedHeading) {
    RC = true;
    KBUF = true;
    pass("d");  // right turn from heading right: down
    EXPECT_EQ(QQQ, "s");
    EXPECT_EQ(DLOG[1], 2);
    EXPECT_EQ(DI[1], 2);
    pass("dd");  // two right turns add up; nothing collapses under relative control
    EXPECT_EQ(DLOG[1], 4);
    EXPECT_EQ(QQQ, "a");
    EXPECT_EQ(DDD, "w");
}

TEST_F(Input, KeysOfPlayersAboveTheNumberOfSnakesTakeASlotButSteerNothing) {
    pass("8i");
    EXPECT_EQ(QQQ, "8i");
    EXPECT_EQ(DI[3], 1);
    EXPECT_EQ(DI[2], 4);
}
