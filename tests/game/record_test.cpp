// Recorded games: the file written at the end of every game, what the reader refuses, and how a
// replay meets the viewer's keys.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/messages.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/loop.h"
#include "game/menu.h"
#include "game/record.h"
#include "game/replay.h"
#include "game/state.h"
#include "platform/backend.h"
#include "platform/clock.h"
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

// coilgfx's arena fills its grid at most (here on 1280 x 1024 with cells of 8 pixels, where the
// screen would have room for 160 x 126), coiltxt's is always 80 x 49 from cell 1 of its grid: one
// cell more in either direction is refused.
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
        {"coiltxt_more_bots_than_snakes.rec", true, 80, 49, true},
        {"coiltxt_more_bots_than_snakes.rec", true, 81, 49, false},
        {"coiltxt_more_bots_than_snakes.rec", true, 80, 61, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.hm) + " x " +
                     std::to_string(c.vm));
        rec::Recording r = rec::parse(TempDir::read(golden::folder() + "/" + c.file), c.text);
        if (!c.text) {
            r.start.rescode = 4;
            r.start.es = 8;
        }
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

// Fields that are each sound on their own, but that no game of the program makes: the reader
// refuses them all, and takes what a game can make, up to its limits.
TEST(RecordFile, ArenasNoGameOfTheProgramPlaysAreRefused) {
    using Change = std::function<void(rec::Start&)>;
    auto at = [](int16_t rescode, int16_t es, int16_t hm, int16_t vm) {
        return Change([=](rec::Start& s) {
            s.rescode = rescode;
            s.es = es;
            s.hm = hm;
            s.vm = vm;
        });
    };
    struct Case {
        const char* what;
        bool text;
        Change change;
        bool accepted;
    } cases[] = {
        {"as recorded", false, [](rec::Start&) {}, true},
        {"the widest arena, 1280 x 1024", false, at(4, 16, 80, 60), true},
        {"rows down to the score line, 640 x 480", false, at(1, 8, 80, 58), true},
        {"the largest cells, 640 x 480", false, at(1, 64, 10, 7), true},
        {"80 cells of 128 pixels on 1280", false, at(4, 128, 80, 7), false},
        {"cells chosen for 640 x 480, played on 1280 x 1024", false, at(4, 8, 80, 60), true},
        {"cells chosen for 1280 x 1024, played on 640 x 480", false, at(1, 35, 18, 13), true},
        {"cells smaller than any mode takes", false, at(4, 7, 80, 60), false},
        {"cells larger than any mode takes", false, at(4, 129, 9, 7), false},
        {"a column past the screen's edge", false, at(2, 10, 81, 20), false},
        {"a row over the score line", false, at(1, 8, 80, 59), false},
        {"rows off the screen, 1024 x 768", false, at(3, 64, 16, 12), false},
        {"more rows than the grid holds", false, at(4, 16, 80, 61), false},
        {"more columns than the grid holds", false, at(4, 8, 81, 60), false},
        {"coiltxt as it plays", true, [](rec::Start&) {}, true},
        {"coiltxt, a column more", true, [](rec::Start& s) { s.hm = 81; }, false},
        {"coiltxt, a row more", true, [](rec::Start& s) { s.vm = 50; }, false},
        {"coiltxt, rows 50 to 61", true, [](rec::Start& s) { s.vm = 61; }, false},
        {"coiltxt, a smaller arena", true, [](rec::Start& s) { s.hm = 40, s.vm = 20; }, false},
        // A settings file holds any delay, and a game is played at it (at most 65 s a tick).
        {"the longest delay", false, [](rec::Start& s) { s.fdel = INT32_MAX; }, true},
        {"the most negative delay", true, [](rec::Start& s) { s.fdel = INT32_MIN; }, true},
    };
    for (const auto& c : cases) {
        const std::string file = golden::folder() + (c.text ? "/coiltxt_more_bots_than_snakes.rec"
                                                            : "/coilgfx_humans_effects.rec");
        rec::Recording r = rec::parse(TempDir::read(file), c.text);
        c.change(r.start);
        const std::string bytes = rec::encode(r);
        if (c.accepted) EXPECT_NO_THROW(rec::parse(bytes, c.text)) << c.what;
        else EXPECT_THROW(rec::parse(bytes, c.text), rec::Refusal) << c.what;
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

namespace {

// The golden game loaded for a replay, on the screen of its recording.
void load_golden() {
    rec::reset();
    plat::fake::install();
    rec::load(golden_file());
    rec::settings();
    graph_done();
    GRAPH_INIT();
}

// The lines of the graphics screen from line `from` on, up to the first empty one.
std::vector<std::string> lines_from(int from) {
    std::vector<std::string> v;
    for (int n = from; !gfx_line(n).empty(); ++n) v.push_back(gfx_line(n));
    return v;
}

// What the titles said, without the program's name.
std::vector<std::string> title_states() {
    std::vector<std::string> v;
    for (const std::string& t : plat::fake::titles()) v.push_back(t.substr(t.find(": ") + 2));
    return v;
}

}  // namespace

// The end screen of a replay says that Enter ends the program, and, after Esc, that the replay
// was left before its end; the table above is the game's as far as it went.
TEST_F(Record, TheEndScreenOfAReplaySaysWhatEnterDoesAndThatItWasLeft) {
    const int players = 3;  // of the golden game
    struct Case {
        const char* keys;
        std::vector<std::string> tail;
    } const cases[] = {
        {"", {rec::REPLAY_END_LINE}},
        {"\x1b", {rec::LEFT_EARLY_LINE, rec::REPLAY_END_LINE}},
        {"p\x1b", {rec::LEFT_EARLY_LINE, rec::REPLAY_END_LINE}},
    };
    for (const auto& c : cases) {
        load_golden();
        ASSERT_EQ(rec::current().start.nump, players);
        if (*c.keys) plat::fake::keys_at(2000, c.keys);
        // Long after the recording's end: read by the end screen, not by the replay.
        plat::fake::keys_at(600000, "\r");
        rec::replay();
        EXPECT_EQ(rec::left_early(), *c.keys != 0) << c.keys;
        EXPECT_EQ(lines_from(players + 1), c.tail) << c.keys;
        EXPECT_NE(gfx_line(1).find(::strs.STR_A[MSG_DEATHS]), std::string::npos) << gfx_line(1);
    }
    EXPECT_FALSE(std::filesystem::exists(rec::LAST_FILE));
}

// The title says that a replay plays, where it plays passes in which the recorded game was
// paused, where the viewer holds it, and how it ended. The golden game starts paused, as every
// game does, and is paused three times more later on.
TEST_F(Record, TheTitleSaysWhatTheReplayIsDoing) {
    using V = std::vector<std::string>;
    const std::string play = rec::TITLE_REPLAY, paused = rec::TITLE_PAUSED, held = rec::TITLE_HELD;
    const V later = {paused, play, paused, play, paused, play};
    auto join = [](V a, const V& b, const std::string& end) {
        a.insert(a.end(), b.begin(), b.end());
        a.push_back(end);
        return a;
    };
    struct Case {
        const char* keys;
        V states;
    } const cases[] = {
        {"", join({play, paused, play}, later, rec::TITLE_ENDED)},
        {"p", join({play, paused, play, held, play}, later, rec::TITLE_ENDED)},
        {"\x1b", V{play, paused, play, rec::TITLE_LEFT}},
    };
    for (const auto& c : cases) {
        load_golden();
        if (*c.keys) {
            plat::fake::keys_at(2000, c.keys);
            // p again: the hold ends.
            if (c.keys[0] == 'p') plat::fake::keys_at(5000, "p");
        }
        plat::fake::keys_at(600000, "\r");
        rec::replay();
        EXPECT_EQ(title_states(), c.states) << c.keys;
    }
    // A game that is played, not replayed, leaves the title alone.
    rec::reset();
    plat::fake::install();
    play_game();
    EXPECT_TRUE(plat::fake::titles().empty());
}

namespace {

struct Closed {};

// In front of the fake back end: from a time on the fake clock on, the window is closed (or
// the terminal hangs up). The settings file is marked stale first, so that a write shows.
class CloseAt : public plat::Backend {
public:
    CloseAt(uint64_t at_ms, bool hangup) : at_(at_ms), hangup_(hangup) {}
    void pump(int wait_ms) override {
        fake_->pump(wait_ms);
        if (plat::ticks_ms() < at_ || fired_) return;
        fired_ = true;
        TempDir::write("coil.cfg", "stale\r\n");
        if (hangup_) plat::request_hangup();
        else plat::request_close();
    }

private:
    plat::Backend* fake_ = plat::backend();
    uint64_t at_;
    bool hangup_;
    bool fired_ = false;
};

}  // namespace

// A game ended by closing the window or the terminal is saved to last.rec as one ended by Esc
// where it stood: it replays to the same point. A close on the end screen keeps the game saved
// there. A hangup saves the game, not the settings.
TEST_F(Record, AGameEndedByAClosedWindowIsSavedAndReplaysToTheSamePoint) {
    plat::set_close_handler([](bool hangup) {
        close_requested(hangup);
        throw Closed{};
    });
    struct Case {
        uint64_t at_ms;  // from the start of the game; its script is play_game's
        bool hangup;
        const char* when;
    } const cases[] = {
        {50, false, "paused, before the first key"},
        {1000, false, "running"},
        {2500, false, "running, later"},
        {2500, true, "running, a hangup"},
        {3500, false, "on the end screen"},
    };
    // As after a start whose file checks passed.
    ::game.save_on_close = true;
    uint32_t whole_game = 0;
    for (const auto& c : cases) {
        std::filesystem::remove(rec::LAST_FILE);
        rec::reset();
        plat::fake::install();
        ship("coil.cfg");
        INIT();
        graph_done();
        GRAPH_INIT();
        arena_size();
        CloseAt close(plat::ticks_ms() + c.at_ms, c.hangup);
        plat::set_backend(&close);
        rec::Outcome live;
        try {
            play_game();
            ADD_FAILURE() << c.when << ": the game ended by itself";
        } catch (const Closed&) {
            live = rec::outcome_now();
        }
        plat::set_backend(nullptr);
        EXPECT_EQ(TempDir::read("coil.cfg") == "stale\r\n", c.hangup) << c.when;
        ASSERT_TRUE(std::filesystem::exists(rec::LAST_FILE)) << c.when;
        const rec::Recording saved = rec::parse(TempDir::read(rec::LAST_FILE), false);
        EXPECT_TRUE(saved.outcome == live) << c.when;
        // Its last pass read Esc.
        EXPECT_EQ(saved.stream.back(), '\x1b') << c.when;
        if (c.at_ms == 2500 && !c.hangup) whole_game = saved.outcome.passes;
        if (c.at_ms == 3500) {
            EXPECT_GT(saved.outcome.passes, whole_game) << "the whole game";
        }

        rec::reset();
        plat::fake::install();
        rec::load(rec::LAST_FILE);
        rec::settings();
        graph_done();
        GRAPH_INIT();
        play();
        EXPECT_FALSE(rec::left_early()) << c.when;
        EXPECT_TRUE(rec::outcome_now() == saved.outcome) << c.when;
    }
    plat::set_close_handler(nullptr);
}
