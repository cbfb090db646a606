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

class Soak : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        plat::fake::install();
        ::strs.STR_A[1] = "coil.cfg";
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
        const bool was_txt = text_build;
        text_build = chance(0.4);
        // Each program starts with a grid of its own.
        if (text_build != was_txt || games == 1)
            for (auto& col : ::arena.MAP)
                for (auto& v : col) v = 0;
        ::cfg.ES = 8;
        if (chance(0.15)) {
            ::arena.HM = static_cast<int16_t>(pick(3, 14));
            ::arena.VM = static_cast<int16_t>(pick(3, 14));
        } else if (text_build) {
            ::arena.HM = 80;
            ::arena.VM = 49;
        } else {
            ::cfg.ES = static_cast<int16_t>(pick(8, 48));
            ::arena.HM = static_cast<int16_t>(640 / ::cfg.ES);
            ::arena.VM = static_cast<int16_t>((480 - 11) / ::cfg.ES);
        }
        ::cfg.RESCODE = 1;
        ::cfg.NCYCLES = 128;
        ::cfg.FDEL = 1;
        ::cfg.NUMP = static_cast<int16_t>(pick(1, 4));
        // Now and then more computer players than snakes.
        ::cfg.NOFBTS =
            static_cast<int16_t>(chance(0.1) ? pick(::cfg.NUMP, 4) : pick(0, ::cfg.NUMP));
        ::cfg.KE[1] = "wads";
        ::cfg.KE[2] = "ijlk";
        ::cfg.KE[3] = "tfhg";
        ::cfg.KE[4] = "8465";
        ::cfg.TWALLS = chance(0.5);
        ::cfg.KMODE = chance(0.5);
        ::cfg.HL = chance(0.5);
        ::cfg.RP = chance(0.3);
        ::cfg.RC = chance(0.3);
        ::cfg.KBUF = chance(0.5);
        ::cfg.FLP_I = static_cast<int16_t>(chance(0.2) ? 0 : pick(0, 250));
        ::cfg.TNP = static_cast<int16_t>(pick(0, 10));
        ::cfg.IMP = static_cast<int16_t>(pick(0, 10));
        ::cfg.DHP = static_cast<int16_t>(pick(0, 10));
        ::cfg.IMMC = static_cast<int16_t>(pick(0, 60));
        ::cfg.DHHC = static_cast<int16_t>(pick(0, 60));
        ::strs.STR_A[2] = chance(0.5) ? std::string(TEST_DATA_DIR) + "/walls.txt" : "none.txt";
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
            if (what == 0) plat::fake::keys(std::string(1, '\0') + arrows[pick(0, 3)]);
            else if (what == 1) plat::fake::keys("/");
            else plat::fake::keys(std::string(1, ::cfg.KE[pick(1, 4)][pick(0, 3)]));
        }
    }

    void check(const char* after) {
        if (::arena.TD) return;  // a snake without room: the game ends with this pass
        const std::string fault = arena_faults();
        if (!fault.empty()) FAIL() << fault << " after the " << after << ", tick " << ticks;
        if (::disp.III) FAIL() << "III left set after the " << after;
    }

    // The game as the game loop plays it: a key takes it out of its first pause, then passes.
    void play(long len) {
        plat::fake::keys("x");
        for (long t = 0; t < len && !::arena.EXT && !HasFatalFailure(); ++t) {
            if (!::game.PAUSE) {
                tick();
                ++ticks;
                check("tick");
            }
            keyboard();
            input_stage();
            check("input stage");
        }
    }

    // The recording of the game just played, replayed, ends where the game did.
    void replay() {
        const Snapshot played = snapshot();
        const rec::Outcome outcome = rec::outcome_now();
        ASSERT_TRUE(rec::save());
        rec::load(rec::LAST_FILE);
        ::play();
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
        game_setup();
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
