// Many random games, each set up, ticked and fed keys through the headless entry (the game's own
// set-up, tick and input stage), with the arena's invariants checked after every tick and every
// input stage; then each game is replayed from its recording and must end in exactly the same
// state. COIL_SOAK_TICKS
// sets the number of ticks: by default a million, and a tenth of that in the sanitizer build,
// which runs several times slower. COIL_SOAK_SEED picks other games.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "game/headless.h"
#include "game/record.h"
#include "platform/error.h"
#include "tests/support/invariants.h"
#include "tests/support/players.h"
#include "tests/support/tempdir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long DEFAULT_TICKS = 100000;
#else
constexpr long DEFAULT_TICKS = 1000000;
#endif

// What a game ended in, to hold its replay against.
struct Snapshot {
    CO map;
    int16_t ni[5], fragi[5], deathi[5], xpi, ypi;
    bool li[5];
    bool operator==(const Snapshot& o) const {
        return std::memcmp(map, o.map, sizeof map) == 0 && std::memcmp(ni, o.ni, sizeof ni) == 0 &&
               std::memcmp(fragi, o.fragi, sizeof fragi) == 0 &&
               std::memcmp(deathi, o.deathi, sizeof deathi) == 0 && xpi == o.xpi && ypi == o.ypi &&
               std::memcmp(li, o.li, sizeof li) == 0;
    }
};

Snapshot snapshot() {
    Snapshot s{};
    std::memcpy(s.map, ::arena.MAP, sizeof ::arena.MAP);
    for (int p = 0; p < 5; ++p) {
        s.ni[p] = ::arena.NI[p];
        s.fragi[p] = ::arena.FRAGI[p];
        s.deathi[p] = ::arena.DEATHI[p];
        s.li[p] = ::arena.LI[p];
    }
    s.xpi = ::food.XPI[1];
    s.ypi = ::food.YPI[1];
    return s;
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        plat::set_throw_on_failure(true);
        TempDir::write("none.txt", "0\r\n0\r\n");
    }
    void TearDown() override {
        headless::finish();
        plat::set_throw_on_failure(false);
    }

    std::mt19937 rng{20240611};
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    // Settings and arena of one game, drawn from the whole range the rules must cope with. A
    // game of the same program goes on the program run, so that each game takes over what the
    // one before left; the other program starts a run of its own.
    headless::Setup choose_game() {
        headless::Setup s;
        s.text = chance(0.4);
        s.next_game = games > 1 && s.text == text_build;
        s.folder = TEST_DATA_DIR;
        Config& c = s.settings;
        c.RESCODE = 1;
        // The cell sizes of 640 x 480; now and then the largest, for the smallest arenas
        // (coiltxt is always 80 x 49).
        c.ES = static_cast<int16_t>(chance(0.15) ? pick(49, 64) : pick(8, 48));
        c.NCYCLES = 128;
        c.FDEL = 1;
        const auto snakes = static_cast<int16_t>(pick(1, 4));
        // Now and then more computer players than snakes.
        players::four(c, snakes,
                      static_cast<int16_t>(chance(0.1) ? pick(snakes, 4) : pick(0, snakes)));
        c.TWALLS = chance(0.5);
        c.KMODE = chance(0.5);
        c.HL = chance(0.5);
        c.RP = chance(0.3);
        c.RC = chance(0.3);
        c.KBUF = chance(0.5);
        c.FLP_I = static_cast<int16_t>(chance(0.2) ? 0 : pick(0, 250));
        c.TNP = static_cast<int16_t>(pick(0, 10));
        c.IMP = static_cast<int16_t>(pick(0, 10));
        c.DHP = static_cast<int16_t>(pick(0, 10));
        c.IMMC = static_cast<int16_t>(pick(0, 60));
        c.DHHC = static_cast<int16_t>(pick(0, 60));
        s.walls = chance(0.5) ? std::string(TEST_DATA_DIR) + "/walls.txt" : "none.txt";
        s.seed = static_cast<uint32_t>(pick(1, 100000));
        return s;
    }

    // Players at the keyboard: their own keys, now and then two at once, the arrow keys that
    // steer the food, and "/" for a food wall.
    std::string keyboard() {
        static const char arrows[4] = {72, 75, 77, 80};
        std::string keys;
        for (int k = 0, n = pick(0, 3); k < n; ++k) {
            const int what = pick(0, 19);
            if (what == 0) keys += std::string(1, '\0') + arrows[pick(0, 3)];
            else if (what == 1) keys += "/";
            else keys += ::cfg.KE[pick(1, 4)][pick(0, 3)];
        }
        return keys;
    }

    void check(const char* after) {
        if (::arena.TD) return;  // a snake without room: the game ends with this pass
        const std::string fault = arena_faults();
        if (!fault.empty()) FAIL() << fault << " after the " << after << ", tick " << ticks;
        if (::disp.III) FAIL() << "III left set after the " << after;
    }

    // The game as the game loop plays it, looked at after every tick and every input stage.
    void play(long len) {
        for (long t = 0; t < len && !headless::ended() && !HasFatalFailure(); ++t) {
            if (headless::tick_part()) {
                ++ticks;
                check("tick");
            }
            headless::input_part(keyboard());
            check("input stage");
        }
    }

    // The recording of the game just played, replayed, ends where the game did.
    void replay() {
        const Snapshot played = snapshot();
        const rec::Outcome outcome = rec::outcome_now();
        ASSERT_TRUE(headless::save_recording());
        headless::Setup s;
        s.text = text_build;
        s.folder = TEST_DATA_DIR;
        s.next_game = true;
        headless::start_replay(rec::LAST_FILE, s);
        headless::run(UINT32_MAX);
        ASSERT_TRUE(rec::outcome_now() == outcome) << "game " << games << " replayed differently";
        ASSERT_TRUE(snapshot() == played) << "game " << games << " replayed to another arena";
        rec::reset();
        ++replays;
    }

    long ticks = 0, games = 0, no_room = 0, replays = 0;
    TempDir dir;
};

TEST_F(Soak, InvariantsHoldThroughRandomGamesAndEveryGameReplaysExactly) {
    const char* env = std::getenv("COIL_SOAK_TICKS");
    const long total = env ? std::atol(env) : DEFAULT_TICKS;
    if (const char* seed = std::getenv("COIL_SOAK_SEED"))
        rng.seed(static_cast<uint32_t>(std::atol(seed)));
    while (ticks < total) {
        ++games;
        headless::start(choose_game());
        if (::arena.TD) {
            ++no_room;
            continue;
        }
        ASSERT_EQ(arena_faults(), "") << "after the set-up of game " << games;
        play(pick(50, 4000));
        if (HasFatalFailure()) return;
        replay();
        if (HasFatalFailure()) return;
    }
    RecordProperty("games", static_cast<int>(games));
    std::printf("%ld ticks, %ld games (%ld without room), %ld replayed\n", ticks, games, no_room,
                replays);
    EXPECT_GT(replays, 0);
}

}  // namespace
