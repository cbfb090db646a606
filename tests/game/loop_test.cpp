#include <gtest/gtest.h>

#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/headless.h"
#include "game/input.h"
#include "game/loop.h"
#include "game/pages.h"
#include "game/state.h"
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

// A game of snakes human players set up as the main menu's key '1' sets it up, in the fixture's
// folder and through its settings file, left in its first pause; the rooms keep what the test
// put in them.
void set_up_game(int16_t snakes) {
    headless::Setup s;
    s.text = text_build;
    s.settings = ::cfg;
    s.settings.NUMP = snakes;
    s.settings.NOFBTS = 0;
    s.settings_file = true;
    s.paused = true;
    s.next_game = true;
    headless::start(s);
}

void start_pacing() {
    plat::gettime(::game.TH, ::game.TM, ::game.TS, ::game.TS100);
    ::game.TSO = ::game.TS;
    ::game.DFLAG = true;
    ::game.CNT01 = 0;
}

}  // namespace

TEST_F(Loop, DelayIsScaledByTheTicksOfEachWholeSecond) {
    ::game.FIRSTRUN = true;
    ::cfg.NCYCLES = 10;
    ::cfg.FDEL = 20;
    plat::advance_fake_clock(500);
    start_pacing();
    // The partial second after the start never changes the delay.
    for (uint64_t t = 600; t < 1000; t += 100) tick_at(t);
    tick_at(1000);
    EXPECT_EQ(::cfg.FDEL, 20);
    // A whole second with 8 ticks: 20 * 8 / 10.
    for (uint64_t t = 1125; t < 2000; t += 125) tick_at(t);
    tick_at(2000);
    EXPECT_EQ(::cfg.FDEL, 16);
}

TEST_F(Loop, DelayStaysWhenNotCalibrating) {
    ::game.FIRSTRUN = false;
    ::cfg.NCYCLES = 10;
    ::cfg.FDEL = 20;
    start_pacing();
    for (uint64_t t = 200; t <= 3000; t += 200) tick_at(t);
    EXPECT_EQ(::cfg.FDEL, 20);
}

TEST_F(Loop, ASlowMachineDrivesTheDelayToOneAndKeepsItThere) {
    ::game.FIRSTRUN = true;
    ::cfg.NCYCLES = 128;
    ::cfg.FDEL = 7;
    start_pacing();
    // 20 ticks a second at most, whatever the delay.
    for (uint64_t t = 50; t <= 6000; t += 50) tick_at(t);
    EXPECT_EQ(::cfg.FDEL, 1);
}

// A short settings file gives a speed of 0; a hand-edited one any delay. Neither may take the
// delay out of its range (a speed of 0 once turned it into -2147483648 in the settings file),
// and the calibration never drives it past the longest delay there is, 65535 ms.
TEST_F(Loop, CalibrationKeepsTheDelayInRangeWhateverTheSettings) {
    struct Case {
        uint16_t ncycles;
        int32_t fdel, expect;
    } cases[] = {
        {0, 0, 0}, {0, 40, 40}, {1, 2000000000, 65535}, {1, 65536, 65535}, {1, 6000, 65535}};
    for (const auto& c : cases) {
        ::game.FIRSTRUN = true;
        ::cfg.NCYCLES = c.ncycles;
        ::cfg.FDEL = c.fdel;
        start_pacing();
        // Ten ticks a second, over whole seconds.
        const uint64_t t0 = plat::ticks_ms();
        for (uint64_t t = t0 + 100; t <= t0 + 3000; t += 100) tick_at(t);
        EXPECT_EQ(::cfg.FDEL, c.expect) << c.fdel << " at " << c.ncycles;
    }
}

TEST_F(Loop, ATickWaitsAtMostTheLongestDelay) {
    set_up_game(1);
    struct Case {
        int32_t fdel;
        uint64_t waited;
    } cases[] = {{100, 100}, {65535, 65535}, {65536, 65535}, {82411520, 65535}, {-5, 0}};
    for (const auto& c : cases) {
        ::game.FIRSTRUN = false;
        ::cfg.FDEL = c.fdel;
        const uint64_t t0 = plat::ticks_ms();
        tick();
        EXPECT_EQ(plat::ticks_ms() - t0, c.waited) << c.fdel;
    }
}

TEST_F(Loop, GameStartsPausedWithEverythingDrawn) {
    set_up_game(2);
    EXPECT_TRUE(::game.PAUSE);
    EXPECT_TRUE(::arena.LI[1] && ::arena.LI[2] && !::arena.LI[3] && !::arena.LI[4]);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(::arena.NV[p], 3);
        EXPECT_EQ(::arena.MAP[::arena.PIX[p][1]][::arena.PIY[p][1]], p);
    }
    EXPECT_EQ(::arena.MAP[::food.XPI[1]][::food.YPI[1]], 0);
    EXPECT_NE(plat::gfx::getpixel(::food.XPI[1] * ::cfg.ES + 2, ::food.YPI[1] * ::cfg.ES + 2), 0);
    // The score panel below the arena.
    EXPECT_EQ(gfx_text(1, max_y() - 7, 5), "p1: 0");
}

TEST_F(Loop, EveryGameCountsDeathsAndKillsFromZero) {
    for (int p = 1; p <= 4; ++p) {
        ::arena.FRAGI[p] = static_cast<int16_t>(p);
        ::arena.DEATHI[p] = static_cast<int16_t>(p + 4);
    }
    set_up_game(4);
    for (int p = 1; p <= 4; ++p) {
        EXPECT_EQ(::arena.FRAGI[p], 0) << p;
        EXPECT_EQ(::arena.DEATHI[p], 0) << p;
    }
    EXPECT_EQ(gfx_text(1, max_y() - 7, 15), "p1: 0/0; p2: 0/");
}

TEST_F(Loop, TheBorderIsWallOnAllFourSidesOpenOrClosed) {
    for (bool open : {false, true}) {
        ::cfg.TWALLS = open;
        set_up_game(1);
        int missing = 0;
        for (int x = 0; x < ::arena.HM; ++x)
            missing += (::arena.MAP[x][0] != 5) + (::arena.MAP[x][::arena.VM - 1] != 5);
        for (int y = 0; y < ::arena.VM; ++y)
            missing += (::arena.MAP[0][y] != 5) + (::arena.MAP[::arena.HM - 1][y] != 5);
        EXPECT_EQ(missing, 0) << (open ? "open" : "closed") << " border";
    }
}

TEST_F(Loop, WholeGameWithTwoHumans) {
    ::cfg.NUMP = 2;
    ::cfg.NOFBTS = 0;
    ::cfg.KBUF = false;
    ::cfg.NCYCLES = 10;
    ::cfg.FDEL = 100;
    SCH();
    // A key resumes the game; Esc ends it later; Enter leaves the end screen.
    plat::fake::keys_at(1000, "d");
    plat::fake::keys_at(3000, "\x1b");
    plat::fake::keys_at(4000, "x\r");
    run_game();
    EXPECT_FALSE(::game.FIRSTRUN);
    EXPECT_FALSE(::arena.LI[3] || ::arena.LI[4]);
    EXPECT_EQ(gfx_line(1), "1" + ::strs.STR_A[63] + std::to_string(::arena.DEATHI[1]) +
                               ::strs.STR_A[64] + std::to_string(::arena.FRAGI[1]) +
                               ::strs.STR_A[65]);
    EXPECT_EQ(gfx_line(2).substr(0, 1), "2");
    EXPECT_EQ(gfx_line(3), ::strs.STR_A[66]);
    // The game's ticks ran between the resume and Esc: about 20 of them at 100 ms.
    EXPECT_GE(plat::ticks_ms(), 3000u);
}

TEST_F(Loop, DeadHumanComesBackOnlyAfterItsCountdownAndAKeyOfItsOwn) {
    set_up_game(2);
    ::game.PAUSE = false;
    // Kill snake 2 by hand: the way MOV leaves a dead snake.
    for (int i = 1; i <= ::arena.NV[2]; ++i) ::arena.MAP[::arena.PIX[2][i]][::arena.PIY[2][i]] = 0;
    ::arena.LI[2] = false;
    ::arena.COUNTER[2] = 5;
    ::game.QQQ = ::cfg.KE[2].substr(0, 1);
    tick();  // countdown 5 -> 4; the key is used up without effect
    EXPECT_FALSE(::arena.LI[2]);
    for (int t = 0; t < 3; ++t) {
        ::game.QQQ = "";
        tick();
    }
    EXPECT_EQ(::arena.COUNTER[2], 1);
    ::game.QQQ = "";
    tick();
    EXPECT_EQ(::arena.COUNTER[2], 0);
    EXPECT_FALSE(::arena.LI[2]);
    ::game.QQQ = ::cfg.KE[2].substr(0, 1);
    tick();
    EXPECT_TRUE(::arena.LI[2]);
    EXPECT_TRUE(::arena.MOVED[2]);
}

TEST_F(Loop, NoRoomForASnakeShowsTheFailureLines) {
    ::cfg.NUMP = 1;
    ::cfg.NOFBTS = 0;
    SCH();
    // A walls file that fills the whole arena.
    std::string walls = "80\r\n60\r\n";
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) walls += "1 ";
        walls += "\r\n";
    }
    TempDir::write("walls.txt", walls);
    plat::fake::keys_at(1000, "\r");
    run_game();
    EXPECT_TRUE(::arena.TD);
    EXPECT_EQ(gfx_line(1), ::strs.STR_A[70]);
    EXPECT_EQ(gfx_line(2), ::strs.STR_A[71]);
    EXPECT_EQ(gfx_line(3), ::strs.STR_A[66]);
}

// A resolution chosen on the menu reaches the screen at the next start, but the game start
// already corrects the cell size for it: the arena is sized for the screen that is open, with
// its border and the score panel on it, and the cell size saved suits the next start.
TEST_F(Loop, AfterAResolutionChangeTheGameFitsTheOpenScreen) {
    const int width[5] = {0, 640, 800, 1024, 1280}, height[5] = {0, 480, 600, 768, 1024};
    for (int16_t from = 1; from <= 4; ++from) {
        for (int16_t to = 1; to <= 4; ++to) {
            // The smallest and the largest cell size the arena page takes at the open screen.
            for (int es : {(width[from] + 79) / 80, height[from] / 10}) {
                graph_done();
                ::cfg.RESCODE = from;
                GRAPH_INIT();
                ::cfg.ES = static_cast<int16_t>(es);
                plat::fake::keys(std::string(1, static_cast<char>('0' + to)));
                page_resolution();
                game_setup();
                const std::string at = std::to_string(from) + " -> " + std::to_string(to) +
                                       ", cell " + std::to_string(es) + " -> " +
                                       std::to_string(::cfg.ES);
                const int w = plat::gfx::width(), h = plat::gfx::height();
                EXPECT_EQ(::arena.HM, std::min(w / ::cfg.ES, 80)) << at;
                EXPECT_EQ(::arena.VM, std::min((h - 11) / ::cfg.ES, 60)) << at;
                // The walls (dark grey) end with the border, on the screen, above the panel.
                plat::gfx::Rect r{w, h, -1, -1};
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (plat::gfx::getpixel(x, y) == 8) {
                            r = {std::min(r.x1, x), std::min(r.y1, y), std::max(r.x2, x),
                                 std::max(r.y2, y)};
                        }
                EXPECT_EQ(r.x1, 1) << at;
                EXPECT_EQ(r.y1, 1) << at;
                EXPECT_EQ(r.x2, ::arena.HM * ::cfg.ES - 1) << at;
                EXPECT_EQ(r.y2, ::arena.VM * ::cfg.ES - 1) << at;
                EXPECT_LE(::arena.VM * ::cfg.ES, h - 11) << at;
                EXPECT_EQ(gfx_text(1, h - 8, 3), "p1:") << at;
                // Quit, then start again: the saved cell size needs no correction.
                SCH();
                const int16_t saved = ::cfg.ES;
                INIT();
                EXPECT_EQ(::cfg.ES, saved) << at;
                EXPECT_EQ(::cfg.RESCODE, to) << at;
            }
        }
    }
}

// A snake eats the food on a field it fills up: no cell is left for the next food, and the end
// screen says so.
TEST_F(Loop, NoRoomForTheFoodIsWhatTheEndScreenSays) {
    set_up_game(1);
    ASSERT_FALSE(::arena.TD);
    const int16_t ax = static_cast<int16_t>(::arena.PIX[1][1] + 1), ay = ::arena.PIY[1][1];
    for (int x = 0; x < ::arena.HM; ++x)
        for (int y = 0; y < ::arena.VM; ++y)
            if (::arena.MAP[x][y] == 0) ::arena.MAP[x][y] = 5;
    ::arena.MAP[ax][ay] = 0;
    ::food.XPI[1] = ax;
    ::food.YPI[1] = ay;
    ::arena.DI[1] = 1;
    ::arena.NI[1] = static_cast<int16_t>(::arena.NV[1] + 1);  // growth owed: the tail stays
    ::game.PAUSE = false;
    ::game.QQQ.clear();
    tick();
    ASSERT_TRUE(::arena.EXT && ::arena.TD);
    plat::fake::keys("\r");
    end_screen();
    EXPECT_EQ(gfx_line(1), ::strs.STR_A[70]);
    EXPECT_NE(gfx_line(1).find("food"), std::string::npos) << gfx_line(1);
}

// With unused keys kept, keys still queued when a game ends never reach the next game.
TEST_F(Loop, KeysQueuedWhenAGameEndsAreDroppedAtTheNextStart) {
    ::cfg.NUMP = 2;
    ::cfg.NOFBTS = 0;
    ::cfg.KBUF = true;
    SCH();
    // Player 2 presses three keys in the pass that Esc ends: one is taken, two stay queued.
    plat::fake::keys_at(1000, "d");
    plat::fake::keys_at(2000, "wad\x1b");
    plat::fake::keys_at(3000, "\r");
    run_game();
    ASSERT_EQ(::game.DDD, "ad");
    game_setup();
    EXPECT_EQ(::game.DDD, "");
    input_stage();
    EXPECT_EQ(::game.QQQ, "");
}
