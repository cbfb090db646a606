// Recorded games: the file written at the end of every game, what the reader refuses, and how a
// replay meets the viewer's keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "arena/arena.h"
#include "display/display.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "game/record.h"
#include "platform/dosfile.h"
#include "platform/error.h"
#include "platform/fake/fake.h"
#include "tests/golden/golden.h"
#include "tests/support/game_fixture.h"
#include "tests/support/screen_text.h"

namespace {

using Record = GameFixture;

// A short game of one computer player and one human who turns now and then.
void play_game() {
    ::cfg.NUMP = 2;
    ::cfg.NOFBTS = 1;
    ::cfg.NCYCLES = 50;
    ::cfg.FDEL = 20;
    SCH();
    plat::fake::keys_at(100, "d");
    plat::fake::keys_at(700, "s");
    plat::fake::keys_at(900, "aa");
    plat::fake::keys_at(1500, std::string("\0\x48", 2));
    plat::fake::keys_at(3000, "\x1b");
    plat::fake::keys_at(4000, "\r");
    run_game();
}

std::string golden_file() { return golden::folder() + "/coilgfx_humans_effects.rec"; }

}  // namespace

TEST_F(Record, EveryGameIsSavedAndReadsBackAsItWasWritten) {
    play_game();
    const std::string bytes = TempDir::read(rec::LAST_FILE);
    ASSERT_FALSE(bytes.empty());
    const rec::Recording r = rec::parse(bytes, false);
    EXPECT_EQ(rec::encode(r), bytes);
    EXPECT_TRUE(r.outcome == rec::outcome_now());
    EXPECT_EQ(r.start.nump, 2);
    EXPECT_EQ(r.start.ke[2], ::cfg.KE[2]);
    EXPECT_EQ(r.start.hm, ::arena.HM);
    // No file of its own is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
        files += e.path().filename().string().rfind(rec::LAST_FILE, 0) == 0;
    EXPECT_EQ(files, 1);
}

TEST_F(Record, ComputerPlayersAloneRecordOnlyRunsOfEmptyPasses) {
    ::cfg.NUMP = 4;
    ::cfg.NOFBTS = 4;
    ::cfg.NCYCLES = 128;
    ::cfg.FDEL = 8;
    SCH();
    plat::fake::keys_at(100, "x");
    plat::fake::keys_at(60000, "\x1b");
    plat::fake::keys_at(61000, "\r");
    run_game();
    // About 7 500 passes: the first key, Esc, and the runs between them.
    EXPECT_GT(rec::current().outcome.passes, 7000u);
    EXPECT_LE(rec::current().stream.size(), 12u);
}

TEST_F(Record, AGameThatCannotBeSavedLeavesTheOldRecordingAndGoesOn) {
    TempDir::write(rec::LAST_FILE, "the old recording");
    plat::fail_next_write_after(5, rec::LAST_FILE);
    play_game();
    EXPECT_EQ(TempDir::read(rec::LAST_FILE), "the old recording");
    // The game went on to its end screen.
    EXPECT_EQ(gfx_line(::cfg.NUMP + 1), ::strs.STR_A[66]);
}

TEST_F(Record, AFolderInThePlaceOfTheRecordingStaysAndNothingIsLeftBeside) {
    std::filesystem::create_directory(rec::LAST_FILE);
    TempDir::write(std::string(rec::LAST_FILE) + "/inside", "kept");
    play_game();
    EXPECT_EQ(TempDir::read(std::string(rec::LAST_FILE) + "/inside"), "kept");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        (void)e;
        ++entries;
    }
    int shipped = 0;
    for (const auto& e : std::filesystem::directory_iterator(TEST_DATA_DIR)) {
        (void)e;
        ++shipped;
    }
    EXPECT_EQ(entries, shipped + 1);
}

// The check sum is zip's and zlib's CRC-32: their published check values, over a prefix only.
TEST(RecordFile, TheCheckSumIsTheCrc32OfZip) {
    struct Case {
        std::string bytes;
        std::size_t n;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"123456789", 9, 0xCBF43926u},
        {"123456789 and more", 9, 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 43, 0x414FA339u},
        {std::string(32, '\0'), 32, 0x190A55ADu},
        {std::string(32, '\xff'), 32, 0xFF6CAB0Bu},
    };
    for (const Case& c : cases) EXPECT_EQ(rec::crc32(c.bytes, c.n), c.crc) << c.bytes;
}

TEST(RecordFile, EveryCutAndEveryChangedByteIsRefused) {
    const std::string good = TempDir::read(golden_file());
    ASSERT_NO_THROW(rec::parse(good, false));
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(rec::parse(good.substr(0, n), false), rec::Refusal) << "cut to " << n;
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x21);
        EXPECT_THROW(rec::parse(bad, false), rec::Refusal) << "byte " << i << " changed";
    }
}

// An arena reaches from the first cell the program uses (1 in coiltxt, 0 in coilgfx) to the
// grid's last: one cell more in either direction is refused.
TEST(RecordFile, AnArenaThatDoesNotFitItsProgramsGridIsRefused) {
    struct Case {
        const char* file;
        bool text;
        int16_t hm, vm;
        bool fits;
    } cases[] = {
        {"coilgfx_four_bots_kill.rec", false, 80, 60, true},
        {"coilgfx_four_bots_kill.rec", false, 81, 60, false},
        {"coilgfx_four_bots_kill.rec", false, 80, 61, false},
        {"coiltxt_more_bots_than_snakes.rec", true, 80, 60, true},
        {"coiltxt_more_bots_than_snakes.rec", true, 81, 49, false},
        {"coiltxt_more_bots_than_snakes.rec", true, 80, 61, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.hm) + " x " +
                     std::to_string(c.vm));
        rec::Recording r = rec::parse(TempDir::read(golden::folder() + "/" + c.file), c.text);
        r.start.hm = c.hm;
        r.start.vm = c.vm;
        const std::string bytes = rec::encode(r);
        if (c.fits) EXPECT_NO_THROW(rec::parse(bytes, c.text));
        else EXPECT_THROW(rec::parse(bytes, c.text), rec::Refusal);
    }
}

TEST(RecordFile, RefusalsSayWhy) {
    const std::string good = TempDir::read(golden_file());
    std::string newer = good;
    newer[8] = static_cast<char>(rec::FORMAT_VERSION + 1);
    std::string longer = good;
    longer.insert(good.size() - 4, "x");
    struct Case {
        std::string bytes;
        bool text;
        std::string reason;
    } cases[] = {
        {"", false, "not a recorded game"},
        {"COIL.CFG and more", false, "not a recorded game"},
        {newer, false, "format 2, newer than this program reads (1)"},
        {good, true, "recorded by coilgfx, not by coiltxt"},
        {longer, false, "damaged or cut short"},
        {good.substr(0, good.size() / 2), false, "damaged or cut short"},
    };
    for (const auto& c : cases) {
        try {
            rec::parse(c.bytes, c.text);
            ADD_FAILURE() << "accepted: " << c.reason;
        } catch (const rec::Refusal& r) {
            EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        }
    }
}

TEST_F(Record, ARefusedRecordingEndsWithItsReportAndWritesNothing) {
    std::string bad = TempDir::read(golden_file());
    bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 1);
    TempDir::write("bad.rec", bad);
    struct Case {
        const char* file;
        int code;
        const char* text;
    } cases[] = {{"bad.rec", 1, "cannot replay \"bad.rec\": the file is damaged or cut short"},
                 {"none.rec", 2, "none.rec"}};
    for (const auto& c : cases) {
        try {
            rec::load(c.file);
            ADD_FAILURE() << c.file << " accepted";
        } catch (const plat::Failure& f) {
            EXPECT_EQ(f.code, c.code) << c.file;
            EXPECT_NE(std::string(f.what()).find(c.text), std::string::npos) << f.what();
        }
        EXPECT_FALSE(rec::replaying());
    }
    EXPECT_FALSE(std::filesystem::exists(rec::LAST_FILE));
}

// The viewer's keys: game keys change nothing, p holds the replay until the next p, and Esc
// leaves it before its end.
TEST_F(Record, DuringAReplayOnlyEscAndPDoAnything) {
    struct Case {
        const char* keys;
        bool to_the_end;
    } cases[] = {
        {"wasd/ijlk\x1f", true}, {"p", false}, {"pwp", true}, {"\x1b", false}, {"p\x1b", false},
    };
    for (const auto& c : cases) {
        rec::reset();
        plat::fake::install();
        rec::load(golden_file());
        rec::settings();
        graph_done();
        GRAPH_INIT();
        // During the game's first seconds on the fake clock.
        plat::fake::keys_at(2000, c.keys);
        if (c.to_the_end) {
            play();
            EXPECT_TRUE(rec::outcome_now() == rec::current().outcome) << c.keys;
        } else {
            // A replay held by p with no key to follow waits for one.
            try {
                play();
                EXPECT_LT(rec::outcome_now().passes, rec::current().outcome.passes) << c.keys;
            } catch (const plat::fake::OutOfKeys&) {
                EXPECT_STREQ(c.keys, "p");
            }
        }
        EXPECT_FALSE(rec::save());
    }
    EXPECT_FALSE(std::filesystem::exists(rec::LAST_FILE));
}
