// Many random games, each set up, ticked and fed keys by the game's own set-up, tick and input
// stage, with the arena's invariants checked after every tick and every input stage; then each
// game is replayed from its recording and must end in exactly the same state. COIL_SOAK_TICKS
// sets the number of ticks: by default a million, and a tenth of that in the sanitizer build,
// which runs several times slower. COIL_SOAK_SEED picks other games.
#include <cstdlib>
#include <cstring>
#include <random>

#include "controls/controls.h"
#include "files/strings.h"
#include "game/record.h"
#include "platform/fake/fake.h"
#include "tests/arena/arena_fixture.h"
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
    std::memcpy(s.map, MAP, sizeof MAP);
    for (int p = 0; p < 5; ++p) {
        s.ni[p] = NI[p];
        s.fragi[p] = FRAGI[p];
        s.deathi[p] = DEATHI[p];
        s.li[p] = LI[p];
    }
    s.xpi = XPI[1];
    s.ypi = YPI[1];
    return s;
}

class Soak : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        plat::fake::install();
        STR_A[1] = "coil.cfg";
        TempDir::write("none.txt", "0\r\n0\r\n");
    }
    void TearDown() override {
        plat::fake::uninstall();
        ArenaTest::TearDown();
    }

    std::mt19937 rng{20240611};
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    // Settings and arena of one game, drawn from the whole range the rules must cope with,
    // through the settings file as the menus would leave them.
    void choose_game() {
        const bool was_txt = TEXTBUILD;
        TEXTBUILD = chance(0.4);
        // Each program starts with a grid of its own.
        if (TEXTBUILD != was_txt || games == 1)
            for (auto& col : MAP)
                for (auto& v : col) v = 0;
        ES = 8;
        if (chance(0.15)) {
            HM = static_cast<int16_t>(pick(3, 14));
            VM = static_cast<int16_t>(pick(3, 14));
        } else if (TEXTBUILD) {
            HM = 80;
            VM = 49;
        } else {
            ES = static_cast<int16_t>(pick(8, 48));
            HM = static_cast<int16_t>(640 / ES);
            VM = static_cast<int16_t>((480 - 11) / ES);
        }
        RESCODE = 1;
        NCYCLES = 128;
        FDEL = 1;
        NUMP = static_cast<int16_t>(pick(1, 4));
        // Now and then more computer players than snakes.
        NOFBTS = static_cast<int16_t>(chance(0.1) ? pick(NUMP, 4) : pick(0, NUMP));
        KE[1] = "wads";
        KE[2] = "ijlk";
        KE[3] = "tfhg";
        KE[4] = "8465";
        TWALLS = chance(0.5);
        KMODE = chance(0.5);
        HL = chance(0.5);
        RP = chance(0.3);
        RC = chance(0.3);
        KBUF = chance(0.5);
        FLP_I = static_cast<int16_t>(chance(0.2) ? 0 : pick(0, 250));
        TNP = static_cast<int16_t>(pick(0, 10));
        IMP = static_cast<int16_t>(pick(0, 10));
        DHP = static_cast<int16_t>(pick(0, 10));
        IMMC = static_cast<int16_t>(pick(0, 60));
        DHHC = static_cast<int16_t>(pick(0, 60));
        STR_A[2] = chance(0.5) ? std::string(TEST_DATA_DIR) + "/walls.txt" : "none.txt";
        SCH();
        // The clock at the start seeds the game.
        plat::advance_fake_clock(static_cast<uint32_t>(pick(1, 100000)));
    }

    // Players at the keyboard: their own keys, now and then two at once, the arrow keys that
    // steer the food, and "/" for a food wall.
    void keyboard() {
        static const char arrows[4] = {72, 75, 77, 80};
        const int n = pick(0, 3);
        for (int k = 0; k < n; ++k) {
            const int what = pick(0, 19);
            if (what == 0)
                plat::fake::keys(std::string(1, '\0') + arrows[pick(0, 3)]);
            else if (what == 1)
                plat::fake::keys("/");
            else
                plat::fake::keys(std::string(1, KE[pick(1, 4)][pick(0, 3)]));
        }
    }

    void check(const char* after) {
        if (TD) return;  // a snake without room: the game ends with this pass
        const std::string fault = arena_faults();
        if (!fault.empty()) FAIL() << fault << " after the " << after << ", tick " << ticks;
        if (III) FAIL() << "III left set after the " << after;
    }

    // The game as the game loop plays it: a key takes it out of its first pause, then passes.
    void play(long len) {
        plat::fake::keys("x");
        for (long t = 0; t < len && !EXT && !HasFatalFailure(); ++t) {
            if (!PAUSE) {
                TICK();
                ++ticks;
                check("tick");
            }
            keyboard();
            INPUT_STAGE();
            check("input stage");
        }
    }

    // The recording of the game just played, replayed, ends where the game did.
    void replay() {
        const Snapshot played = snapshot();
        const rec::Outcome outcome = rec::outcome_now();
        ASSERT_TRUE(rec::save());
        rec::load(rec::LAST_FILE);
        PLAY();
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
        choose_game();
        GAME_SETUP();
        if (TD) {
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
