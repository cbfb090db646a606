#include <gtest/gtest.h>

#include <string>

#include "arena/arena.h"
#include "display/display.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "platform/clock.h"
#include "platform/fake/fake.h"
#include "platform/graph.h"
#include "tests/support/game_fixture.h"
#include "tests/support/screen_text.h"

namespace {

using Loop = GameFixture;

// One tick's pacing at fake time t (milliseconds).
void tick_at(uint64_t t) {
    plat::advance_fake_clock(static_cast<uint32_t>(t - plat::ticks_ms()));
    CORRECT_DELAY();
}

void start_pacing() {
    plat::gettime(TH, TM, TS, TS100);
    TSO = TS;
    DFLAG = true;
    CNT01 = 0;
}

}  // namespace

TEST_F(Loop, DelayIsScaledByTheTicksOfEachWholeSecond) {
    FIRSTRUN = true;
    NCYCLES = 10;
    FDEL = 20;
    plat::advance_fake_clock(500);
    start_pacing();
    // The partial second after the start never changes the delay.
    for (uint64_t t = 600; t < 1000; t += 100) tick_at(t);
    tick_at(1000);
    EXPECT_EQ(FDEL, 20);
    // A whole second with 8 ticks: 20 * 8 / 10.
    for (uint64_t t = 1125; t < 2000; t += 125) tick_at(t);
    tick_at(2000);
    EXPECT_EQ(FDEL, 16);
}

TEST_F(Loop, DelayStaysWhenNotCalibrating) {
    FIRSTRUN = false;
    NCYCLES = 10;
    FDEL = 20;
    start_pacing();
    for (uint64_t t = 200; t <= 3000; t += 200) tick_at(t);
    EXPECT_EQ(FDEL, 20);
}

TEST_F(Loop, ASlowMachineDrivesTheDelayToOneAndKeepsItThere) {
    FIRSTRUN = true;
    NCYCLES = 128;
    FDEL = 7;
    start_pacing();
    // 20 ticks a second at most, whatever the delay.
    for (uint64_t t = 50; t <= 6000; t += 50) tick_at(t);
    EXPECT_EQ(FDEL, 1);
}

// A short settings file gives a speed of 0; a hand-edited one any delay. Neither may take the
// delay out of its range (a speed of 0 once turned it into -2147483648 in the settings file),
// and the calibration never drives it past the longest delay there is, 65535 ms.
TEST_F(Loop, CalibrationKeepsTheDelayInRangeWhateverTheSettings) {
    struct Case {
        uint16_t ncycles;
        int32_t fdel, expect;
    } cases[] = {{0, 0, 0}, {0, 40, 40}, {1, 2000000000, 65535}, {1, 65536, 65535},
                 {1, 6000, 65535}};
    for (const auto& c : cases) {
        FIRSTRUN = true;
        NCYCLES = c.ncycles;
        FDEL = c.fdel;
        start_pacing();
        // Ten ticks a second, over whole seconds.
        const uint64_t t0 = plat::ticks_ms();
        for (uint64_t t = t0 + 100; t <= t0 + 3000; t += 100) tick_at(t);
        EXPECT_EQ(FDEL, c.expect) << c.fdel << " at " << c.ncycles;
    }
}

TEST_F(Loop, ATickWaitsAtMostTheLongestDelay) {
    NUMP = 1;
    NOFBTS = 0;
    SCH();
    GAME_SETUP();
    struct Case {
        int32_t fdel;
        uint64_t waited;
    } cases[] = {{100, 100}, {65535, 65535}, {65536, 65535}, {82411520, 65535}, {-5, 0}};
    for (const auto& c : cases) {
        FIRSTRUN = false;
        FDEL = c.fdel;
        const uint64_t t0 = plat::ticks_ms();
        TICK();
        EXPECT_EQ(plat::ticks_ms() - t0, c.waited) << c.fdel;
    }
}

TEST_F(Loop, GameStartsPausedWithEverythingDrawn) {
    NUMP = 2;
    NOFBTS = 0;
    SCH();
    GAME_SETUP();
    EXPECT_TRUE(PAUSE);
    EXPECT_TRUE(LI[1] && LI[2] && !LI[3] && !LI[4]);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(NV[p], 3);
        EXPECT_EQ(MAP[PIX[p][1]][PIY[p][1]], p);
    }
    EXPECT_EQ(MAP[XPI[1]][YPI[1]], 0);
    EXPECT_NE(plat::gfx::getpixel(XPI[1] * ES + 2, YPI[1] * ES + 2), 0);
    // The score panel below the arena.
    EXPECT_EQ(gfx_text(1, GETMAXY() - 7, 5), "p1: 0");
}

TEST_F(Loop, EveryGameCountsDeathsAndKillsFromZero) {
    NUMP = 4;
    NOFBTS = 0;
    SCH();
    for (int p = 1; p <= 4; ++p) {
        FRAGI[p] = static_cast<int16_t>(p);
        DEATHI[p] = static_cast<int16_t>(p + 4);
    }
    GAME_SETUP();
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(FRAGI[p], 0) << p;
        EXPECT_EQ(DEATHI[p], 0) << p;
    }
    EXPECT_EQ(gfx_text(1, GETMAXY() - 7, 15), "p1: 0/0; p2: 0/");
}

TEST_F(Loop, TheBorderIsWallOnAllFourSidesOpenOrClosed) {
    NUMP = 1;
    NOFBTS = 0;
    for (bool open : {false, true}) {
        TWALLS = open;
        SCH();
        GAME_SETUP();
        int missing = 0;
        for (int x = 0; x < HM; ++x) missing += (MAP[x][0] != 5) + (MAP[x][VM - 1] != 5);
        for (int y = 0; y < VM; ++y) missing += (MAP[0][y] != 5) + (MAP[HM - 1][y] != 5);
        EXPECT_EQ(missing, 0) << (open ? "open" : "closed") << " border";
    }
}

TEST_F(Loop, WholeGameWithTwoHumans) {
    NUMP = 2;
    NOFBTS = 0;
    KBUF = false;
    NCYCLES = 10;
    FDEL = 100;
    SCH();
    // A key resumes the game; Esc ends it later; Enter leaves the end screen.
    plat::fake::keys_at(1000, "d");
    plat::fake::keys_at(3000, "\x1b");
    plat::fake::keys_at(4000, "x\r");
    GAME();
    EXPECT_FALSE(FIRSTRUN);
    EXPECT_FALSE(LI[3] || LI[4]);
    EXPECT_EQ(gfx_line(1), "1" + STR_A[63] + std::to_string(DEATHI[1]) + STR_A[64] +
                               std::to_string(FRAGI[1]) + STR_A[65]);
    EXPECT_EQ(gfx_line(2).substr(0, 1), "2");
    EXPECT_EQ(gfx_line(3), STR_A[66]);
    // The game's ticks ran between the resume and Esc: about 20 of them at 100 ms.
    EXPECT_GE(plat::ticks_ms(), 3000u);
}

TEST_F(Loop, DeadHumanComesBackOnlyAfterItsCountdownAndAKeyOfItsOwn) {
    NUMP = 2;
    NOFBTS = 0;
    SCH();
    GAME_SETUP();
    PAUSE = false;
    // Kill snake 2 by hand: the way MOV leaves a dead snake.
    for (int i = 1; i <= NV[2]; ++i) MAP[PIX[2][i]][PIY[2][i]] = 0;
    LI[2] = false;
    COUNTER[2] = 5;
    QQQ = KE[2].substr(0, 1);
    TICK();  // countdown 5 -> 4; the key is used up without effect
    EXPECT_FALSE(LI[2]);
    for (int t = 0; t < 3; ++t) {
        QQQ = "";
        TICK();
    }
    EXPECT_EQ(COUNTER[2], 1);
    QQQ = "";
    TICK();
    EXPECT_EQ(COUNTER[2], 0);
    EXPECT_FALSE(LI[2]);
    QQQ = KE[2].substr(0, 1);
    TICK();
    EXPECT_TRUE(LI[2]);
    EXPECT_TRUE(MOVED[2]);
}

TEST_F(Loop, NoRoomForASnakeShowsTheFailureLines) {
    NUMP = 1;
    NOFBTS = 0;
    SCH();
    // A walls file that fills the whole arena.
    std::string walls = "80\r\n60\r\n";
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) walls += "1 ";
        walls += "\r\n";
    }
    TempDir::write("walls.txt", walls);
    plat::fake::keys_at(1000, "\r");
    GAME();
    EXPECT_TRUE(TD);
    EXPECT_EQ(gfx_line(1), STR_A[70]);
    EXPECT_EQ(gfx_line(2), STR_A[71]);
    EXPECT_EQ(gfx_line(3), STR_A[66]);
}
