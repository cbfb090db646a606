// The headless entry: games from settings in memory, a seed and one program's rules, played pass
// by pass, that write nothing, replay exactly, and play as the programs' own games do.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/headless.h"
#include "game/record.h"
#include "platform/error.h"
#include "tests/golden/golden.h"
#include "tests/support/players.h"
#include "tests/support/tempdir.h"

namespace {

class Headless : public ::testing::Test {
protected:
    void SetUp() override { plat::set_throw_on_failure(true); }
    void TearDown() override {
        headless::finish();
        plat::set_throw_on_failure(false);
    }

    // Two humans and two computer players of the shipped settings, with food effects and a
    // food that follows the snakes, so that a game depends on its seed and on every key.
    static headless::Setup lively(bool text) {
        headless::Setup s;
        s.text = text;
        s.folder = TEST_DATA_DIR;
        s.settings = headless::settings_of(TEST_DATA_DIR);
        players::four(s.settings, 4, 2);
        s.settings.IMP = 5;
        s.settings.DHP = 5;
        s.settings.TNP = 3;
        s.settings.RP = true;
        s.seed = 4242;
        return s;
    }

    // The keys of pass k: the humans (players 3 and 4) turn now and then, the food is steered,
    // a food wall is asked for, and one pass ends in the first byte of an extended key.
    static std::string keys(uint32_t k) {
        if (k % 37 == 5) return std::string(1, players::KEYS[3][k % 4]);
        if (k % 41 == 7) return std::string(1, players::KEYS[4][k % 4]);
        if (k % 97 == 11) return std::string("\0\x48", 2);
        if (k % 131 == 13) return "/";
        if (k == 200) return std::string("t\0", 2);
        return "";
    }

    struct Result {
        headless::Outcome outcome;
        std::vector<std::string> picture;
        bool operator==(const Result&) const = default;
    };

    static Result play(const headless::Setup& s, uint32_t passes) {
        headless::start(s);
        headless::run(passes, keys);
        return {headless::outcome(), headless::picture()};
    }

    TempDir dir;
};

std::string stored(const std::string& name) { return TempDir::read(golden::folder() + "/" + name); }

}  // namespace

// The rules do not depend on the drawing layer linked: the recordings of both programs replay
// here, with this one, to the end they were recorded with.
TEST_F(Headless, EveryGoldenGameOfEitherProgramReplaysToItsRecordedEnd) {
    for (const auto& g : golden::games()) {
        headless::Setup s;
        s.text = g.text;
        s.folder = TEST_DATA_DIR;
        s.draw = false;
        headless::start_replay(golden::folder() + "/" + g.name + ".rec", s);
        headless::run(UINT32_MAX);
        EXPECT_TRUE(headless::ended()) << g.name;
        EXPECT_TRUE(rec::outcome_now() == rec::current().outcome) << g.name;
        std::string arena;
        for (const auto& row : headless::picture()) arena += row + "\n";
        const std::string txt = stored(std::string(g.name) + ".txt");
        EXPECT_EQ(txt.substr(txt.find('\n', txt.find("arena (")) + 1), arena) << g.name;
        headless::finish();
    }
}

TEST_F(Headless, AGameWritesNothingUnlessItsRecordingIsSaved) {
    play(lively(false), 300);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    ASSERT_TRUE(headless::save_recording());
    EXPECT_TRUE(std::filesystem::exists(rec::LAST_FILE));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A game is fixed by its settings, its seed, its rules and its keys; drawing changes nothing.
TEST_F(Headless, AGameIsFixedByItsSetupAndItsKeys) {
    for (bool text : {false, true}) {
        const Result first = play(lively(text), 1500);
        EXPECT_EQ(first.outcome.passes, 1500u) << text;
        EXPECT_EQ(first.outcome.ticks, 1499u) << "the first pass leaves the pause";
        EXPECT_TRUE(play(lively(text), 1500) == first) << text;
        headless::Setup undrawn = lively(text);
        undrawn.draw = false;
        EXPECT_TRUE(play(undrawn, 1500) == first) << text;
        headless::Setup other = lively(text);
        other.seed = 4243;
        EXPECT_FALSE(play(other, 1500) == first) << text;
        EXPECT_FALSE(play(lively(!text), 1500) == first) << text;
    }
}

// The key that takes a game out of its pause, the keys of every pass and an extended key cut
// short at the end of a pass are all in the recording: the replay ends where the game did.
TEST_F(Headless, AGameReplaysFromItsRecordingToTheSameEnd) {
    for (bool text : {false, true}) {
        play(lively(text), 1200);
        // Esc ends the game in the pass after.
        ASSERT_FALSE(headless::pass("\x1b"));
        const Result played{headless::outcome(), headless::picture()};
        ASSERT_TRUE(headless::save_recording());
        headless::start_replay(rec::LAST_FILE, lively(text));
        EXPECT_EQ(headless::run(UINT32_MAX), 1201u) << text;
        EXPECT_TRUE(rec::outcome_now() == rec::current().outcome) << text;
        EXPECT_TRUE((Result{headless::outcome(), headless::picture()} == played)) << text;
        headless::finish();
    }
}

TEST_F(Headless, APausedStartWaitsForAKeyAndTheGameEndsAtEsc) {
    headless::Setup s = lively(false);
    s.paused = true;
    headless::start(s);
    EXPECT_EQ(headless::run(50), 50u);
    EXPECT_EQ(headless::outcome().ticks, 0u);
    headless::pass("x");
    EXPECT_EQ(headless::run(10), 10u);
    EXPECT_EQ(headless::outcome().ticks, 10u);
    EXPECT_FALSE(headless::pass("\x1b"));
    EXPECT_TRUE(headless::outcome().ended);
    // An ended game plays no more passes.
    EXPECT_EQ(headless::run(10), 0u);
    EXPECT_FALSE(headless::pass());
    EXPECT_EQ(headless::outcome().passes, 62u);
}

// As in the game loop, a game whose set-up found no room still has its one pass.
TEST_F(Headless, ASetupWithoutRoomEndsTheGameAfterOnePass) {
    headless::Setup s = lively(false);
    s.settings.ES = 64;
    s.settings.FLP_I = 0;
    headless::start(s);
    ASSERT_TRUE(::arena.TD);
    EXPECT_FALSE(headless::ended());
    EXPECT_EQ(headless::run(100), 1u);
    EXPECT_TRUE(headless::outcome().no_room);
}

// Settings in memory are played as they are; through the settings file they are written and
// read back, so that a resolution saved for the next start corrects the cell size at once.
TEST_F(Headless, SettingsGoThroughTheSettingsFileOnlyWhenAsked) {
    TempDir::write("coilstrs.txt", TempDir::read(std::string(TEST_DATA_DIR) + "/coilstrs.txt"));
    TempDir::write("walls.txt", TempDir::read(std::string(TEST_DATA_DIR) + "/walls.txt"));
    headless::Setup s = lively(false);
    s.folder = ".";
    s.screen = 1;
    s.settings.RESCODE = 4;
    s.settings.ES = 12;
    headless::start(s);
    EXPECT_EQ(::cfg.ES, 12);
    EXPECT_EQ(::arena.HM, 640 / 12);
    EXPECT_FALSE(std::filesystem::exists(::strs.STR_A[1]));
    s.settings_file = true;
    headless::start(s);
    ASSERT_TRUE(std::filesystem::exists("coil.cfg"));
    // The cell size the settings file's reader puts in place at 1280 pixels wide.
    EXPECT_EQ(::cfg.ES, 35);
    EXPECT_EQ(::arena.HM, 640 / 35);
    EXPECT_EQ(headless::settings_of(".").ES, 35);
}

// A resolution chosen on the menu waits for the next start, and the game is played on the
// screen that is open, with the cell size corrected for the new one: the recording names the
// open screen, so that its replay opens it again and the arena fits.
TEST_F(Headless, AGameAfterANewResolutionWasChosenReplaysOnTheScreenItWasPlayedOn) {
    TempDir::write("coilstrs.txt", TempDir::read(std::string(TEST_DATA_DIR) + "/coilstrs.txt"));
    TempDir::write("walls.txt", TempDir::read(std::string(TEST_DATA_DIR) + "/walls.txt"));
    headless::Setup s = lively(false);
    s.folder = ".";
    s.settings_file = true;
    s.screen = 4;
    s.settings.RESCODE = 1;
    play(s, 300);
    ASSERT_FALSE(headless::pass("\x1b"));
    const Result played{headless::outcome(), headless::picture()};
    // The arena would not fit on the 640 x 480 screen that the settings name.
    ASSERT_GT(::arena.VM * ::cfg.ES, 480 - 11);
    // Never more columns than the grid holds, however small the cells kept for 640 x 480.
    ASSERT_LE(::arena.HM, MAPW_GFX);
    ASSERT_TRUE(headless::save_recording());
    const rec::Recording r = rec::parse(TempDir::read(rec::LAST_FILE), false);
    EXPECT_EQ(r.start.rescode, 4);
    headless::Setup again = lively(false);
    again.folder = ".";
    headless::start_replay(rec::LAST_FILE, again);
    EXPECT_EQ(headless::run(UINT32_MAX), played.outcome.passes);
    EXPECT_TRUE((Result{headless::outcome(), headless::picture()} == played));
}

// Cells chosen for 640 x 480, played on the 1280 x 1024 screen still open, would give the
// screen 160 x 126 cells: the arena stops at the grid's 80 x 60, and its replay is the game.
TEST_F(Headless, SmallCellsOnALargerScreenStillOpenStopAtTheGrid) {
    headless::Setup s = lively(false);
    s.screen = 4;
    s.settings.RESCODE = 1;
    s.settings.ES = 8;
    play(s, 300);
    ASSERT_FALSE(headless::pass("\x1b"));
    const Result played{headless::outcome(), headless::picture()};
    EXPECT_EQ(::arena.HM, MAPW_GFX);
    EXPECT_EQ(::arena.VM, MAPH_GFX);
    ASSERT_TRUE(headless::save_recording());
    headless::start_replay(rec::LAST_FILE, lively(false));
    EXPECT_EQ(headless::run(UINT32_MAX), played.outcome.passes);
    EXPECT_TRUE((Result{headless::outcome(), headless::picture()} == played));
}

// A later game of the same program run takes over what the game before left: here a food wall
// asked for in its last pass and the immunity still running. A fresh start has neither.
TEST_F(Headless, ANextGameTakesOverWhatTheOneBeforeLeft) {
    headless::Setup s = lively(false);
    s.settings.IMP = 10;
    s.settings.IMMC = 3000;
    play(s, 3000);
    headless::pass("/\x1b");
    ASSERT_TRUE(headless::ended() && ::food.WW);
    int immune = 0;
    for (int p = 1; p <= 4; ++p) immune += ::arena.IMC[p] > 0;
    ASSERT_GT(immune, 0) << "no snake took an immunity food";
    s.next_game = true;
    headless::start(s);
    EXPECT_TRUE(rec::current().start.ww);
    int kept = 0;
    for (int p = 1; p <= 4; ++p) kept += rec::current().start.imc[p] > 0;
    EXPECT_EQ(kept, immune);
    s.next_game = false;
    headless::start(s);
    EXPECT_FALSE(rec::current().start.ww);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(rec::current().start.imc[p], 0) << p;
}

// More keys in a pass than the key queue holds: an extended key that no longer fits is dropped
// whole, so that the input stage never waits for the code of a cut one (with no back end, for
// ever).
TEST_F(Headless, AnExtendedKeyBeyondAFullKeyQueueIsDroppedWhole) {
    headless::start(lively(false));
    // With the key that ends the first pause, one byte short of the queue's 1024.
    EXPECT_TRUE(headless::pass(std::string(1022, 'q') + std::string("\0\x48", 2)));
    EXPECT_TRUE(headless::pass(std::string("\0\x48", 2)));
    EXPECT_EQ(::food.DP, 4) << "the extended key of the next pass was lost";
}
