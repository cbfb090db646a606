/*
 * Feeds the menu code with keys from a fake keyboard, then checks the text on the graphics screen,
 * the shared globals it changes and the settings file. Keys are queued before the code under test
 * runs. A queue that ends in 9 lets main_menu return by itself. A test that wants to see a screen
 * in the midst of its work queues too few keys: the read that finds none throws OutOfKeys, and the
 * screen stays as it stood at that moment.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "arena/arena.h"
#include "checkfiles.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/menu.h"
#include "game/prompts.h"
#include "game/state.h"
#include "platform/fake/fake.h"
#include "platform/keyboard.h"
#include "tests/support/game_fixture.h"
#include "tests/support/screen_text.h"

namespace {
using Menu = GameFixture;
}

TEST_F(Menu, NumberOfSnakesRefusesNothingTypedAndAsksAgain) {
    plat::fake::keys("2\r");  // nothing typed reads as 0, out of range
    plat::fake::keys("x");    // the key after the refusal message
    // The second prompt takes 3, and the 9 then leaves the menu.
    plat::fake::keys("3\r9");
    ::cfg.NUMP = 2;
    main_menu();
    EXPECT_EQ(::cfg.NUMP, 3);
    EXPECT_EQ(file_line("coil.cfg", 3), "3");
}

TEST_F(Menu, RefusalShowsItsMessageOnThePromptLine) {
    // No key follows for the wait after the refusal, so the exception comes while the message
    // still stands.
    plat::fake::keys("2\r");
    try {
        main_menu();
    } catch (const plat::fake::OutOfKeys&) {}
    EXPECT_EQ(gfx_text(24, 460, static_cast<int>(::strs.STR_A[32].size())), ::strs.STR_A[32]);
}

TEST_F(Menu, PromptNamesItsItem) {
    plat::fake::keys("3");
    try {
        main_menu();
    } catch (const plat::fake::OutOfKeys&) {}
    std::string prompt = ::strs.STR_A[31] + "3: ";
    EXPECT_EQ(gfx_text(24, 460, static_cast<int>(prompt.size())), prompt);
}

TEST_F(Menu, MainMenuShowsItsLinesAndValues) {
    ::cfg.NUMP = 3;
    ::cfg.NCYCLES = 12;
    // With no key queued the menu is drawn once and its first read throws.
    try {
        main_menu();
    } catch (const plat::fake::OutOfKeys&) {}
    EXPECT_EQ(gfx_line(1), ::strs.STR_A[18]);
    EXPECT_EQ(gfx_text(8, 20, static_cast<int>(::strs.STR_A[19].size())), ::strs.STR_A[19]);
    EXPECT_EQ(gfx_text(190, 20, 1), "3");
    EXPECT_EQ(gfx_text(190, 30, 2), "12");
    EXPECT_EQ(gfx_line(4), ::strs.STR_A[21]);
    EXPECT_EQ(gfx_line(13), ::strs.STR_A[28]);
    EXPECT_EQ(gfx_text(8, 460, 1), ">");
}

// The delay goes inversely with the speed, from * fdel / to. Halves go to the even number: 250 /
// 20 = 12.5 gives 12, 350 / 20 = 17.5 gives 18. At 50 / 128 the rounded result would be 0, and 1
// is expected instead.
TEST_F(Menu, SpeedChangeRescalesTheDelay) {
    struct Case {
        uint16_t from;
        int32_t fdel;
        int16_t to;
        int32_t expect;
        bool recalibrate;
    } cases[] = {
        {10, 100, 10, 100, false},
        {10, 100, 20, 50, true},
        {1, 50, 128, 1, true},
        {10, 25, 20, 12, true},
        {10, 35, 20, 18, true},
        {20, 50, 10, 100, true},
        // Delays of a hand-edited settings file stay within what the delay can hold.
        {128, 2000000000, 1, INT32_MAX, true},
        {128, -2000000000, 1, INT32_MIN, true},
        {10, -30, 20, -15, true},
    };
    for (const auto& c : cases) {
        ::cfg.NCYCLES = c.from;
        ::cfg.FDEL = c.fdel;
        ::game.FIRSTRUN = false;
        speed_change(c.to);
        EXPECT_EQ(::cfg.FDEL, c.expect) << c.fdel << " at " << c.from << " to " << c.to;
        EXPECT_EQ(::cfg.NCYCLES, c.recalibrate ? c.to : c.from);
        // FIRSTRUN is cleared before each case, so a true here comes from this call; setting the
        // speed it already has must leave it false.
        EXPECT_EQ(::game.FIRSTRUN, c.recalibrate);
    }
}

TEST_F(Menu, ShortPageFileShowsItsLinesThenEmptyOnes) {
    TempDir::write("coilpg0.txt", "first\r\nsecond\r\nthird\r\n");
    SHOWPAGE(17);
    EXPECT_EQ(gfx_line(1), "first");
    EXPECT_EQ(gfx_line(3), "third");
    // Rows past the end of the file must come out empty, with no error and no repeat of the last
    // line.
    for (int r = 4; r <= 45; ++r) EXPECT_EQ(gfx_line(r), "") << r;
    EXPECT_EQ(::disp.X, 8);
    EXPECT_EQ(::disp.Y, 10);
}

TEST_F(Menu, ArenaSizeFollowsResolutionAndCellSize) {
    struct Case {
        int16_t rescode, es, hm, vm;
    } cases[] = {
        {1, 8, 80, 58},  {1, 48, 13, 9},  {2, 10, 80, 58},
        {3, 13, 78, 58}, {4, 16, 80, 60}, {4, 35, 36, 28},
    };
    for (const auto& c : cases) {
        // The screen is closed before RESCODE changes and opened again after, so that GRAPH_INIT
        // starts with the new resolution.
        graph_done();
        ::cfg.RESCODE = c.rescode;
        GRAPH_INIT();
        ::cfg.ES = c.es;
        plat::fake::keys("9");
        // The 9 leaves at once, yet the arena has its new size by then. Only whole cells count: 80
        // cells of 8 make 640 across, and 640 / 48 gives 13.
        main_menu();
        EXPECT_EQ(::arena.HM, c.hm) << c.rescode << "/" << c.es;
        EXPECT_EQ(::arena.VM, c.vm) << c.rescode << "/" << c.es;
    }
}

TEST_F(Menu, UnlistedKeysOnlyRedrawTheMenu) {
    // The length is given because of the zero byte inside: without it the string would end after
    // x0, and the closing 9 would be lost.
    plat::fake::keys(std::string("x0\0H9", 5));
    int16_t nump = ::cfg.NUMP;
    main_menu();
    EXPECT_EQ(::cfg.NUMP, nump);
}

// The damaged-files screen reads one key, waits for a second and only then starts the crash
// screen, which clears the key queue and ends at the next key.
TEST_F(Menu, DamagedDataFileShowsTheCrashScreenOnlyAfterTwoKeys) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(COIL_GAME_DIR))
        if (e.path().extension() == ".chk")
            fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
    std::ofstream("coilpg3.txt", std::ios::app) << "one line more\r\n";
    // The crash screen pauses FDEL / 128 ms per letter; with no pause it would never let the
    // fake clock reach the next key.
    ::cfg.FDEL = 1280;
    SCH();
    graph_done();
    plat::fake::keys("a");
    plat::fake::keys_at(1000, "b");
    plat::fake::keys_at(2000, "c");
    EXPECT_FALSE(startup());
    // The first screen used up a and the crash screen b, so c alone is left.
    EXPECT_EQ(plat::queued_keys(), 1);
    EXPECT_EQ(plat::readkey(), 'c');
}
