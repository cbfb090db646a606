// Many random games played by the rules alone, with the arena's invariants checked after every
// move. COIL_SOAK_TICKS sets the number of ticks: by default a million, and a fifth of that in
// the sanitizer build, which runs about ten times slower. COIL_SOAK_SEED picks other games.
#include <cstdlib>
#include <random>

#include "files/strings.h"
#include "tests/arena/arena_fixture.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long DEFAULT_TICKS = 200000;
#else
constexpr long DEFAULT_TICKS = 1000000;
#endif

class Soak : public ArenaTest {
protected:
    std::mt19937 rng{20240611};
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    // Settings and arena of one game, drawn from the whole range the rules must cope with.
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
        NUMP = static_cast<int16_t>(pick(1, 4));
        NOFBTS = static_cast<int16_t>(pick(0, NUMP));
        TWALLS = chance(0.5);
        KMODE = chance(0.5);
        HL = chance(0.5);
        RP = chance(0.3);
        FLP_I = static_cast<int16_t>(chance(0.2) ? 0 : pick(0, 250));
        TNP = static_cast<int16_t>(pick(0, 10));
        IMP = static_cast<int16_t>(pick(0, 10));
        DHP = static_cast<int16_t>(pick(0, 10));
        IMMC = static_cast<int16_t>(pick(0, 60));
        DHHC = static_cast<int16_t>(pick(0, 60));
        STR_A[2] = std::string(TEST_DATA_DIR) + "/walls.txt";
    }

    // The game's set-up, in its order; false when there was no room for a snake or the food.
    bool set_up() {
        for (int x = 0; x < HM; ++x)
            for (int y = 0; y < VM; ++y) MAP[x][y] = 0;
        for (int p = 1; p <= 4; ++p) {
            HCI[p] = static_cast<int16_t>(HL ? CI[p] + 8 : CI[p]);
            IMI[p] = false;
            NV[p] = 3;
            DI[p] = 1;
            NI[p] = 1;
        }
        EXT = false;
        plat::randseed(static_cast<uint32_t>(rng()));
        if (chance(0.5)) WALLS();
        if (!TEXTBUILD) {
            if (TWALLS) {
                frame();
            } else {
                WALL(0, 0, static_cast<int16_t>(HM - 1), 0);
                WALL(0, 0, 0, static_cast<int16_t>(VM - 1));
                WALL(static_cast<int16_t>(HM - 1), static_cast<int16_t>(VM - 1), static_cast<int16_t>(HM - 1), 0);
                WALL(static_cast<int16_t>(HM - 1), static_cast<int16_t>(VM - 1), 0, static_cast<int16_t>(HM - 1));
            }
        }
        GENERATE_MAP();
        TD = false;
        for (int16_t p = 1; p <= NUMP; ++p) PLACESNK(p);
        for (int p = 1; p <= 4; ++p) LI[p] = p <= NUMP;
        for (int k = 1; k <= 4; ++k) WX[k] = -1;
        PRISE();
        if (TEXTBUILD) frame();
        return !TD;
    }

    // The border ring as wall, as the frame of coiltxt or the open border of coilgfx leaves it.
    void frame() {
        const int b = base();
        for (int x = b; x < b + HM; ++x) MAP[x][b] = MAP[x][b + VM - 1] = 5;
        for (int y = b; y < b + VM; ++y) MAP[b][y] = MAP[b + HM - 1][y] = 5;
    }

    void move(int16_t p) {
        MOV(p);
        ++moves;
        if (TD) return;  // a snake without room moves as a ghost until the game ends
        const std::string fault = arena_faults();
        if (!fault.empty()) FAIL() << fault << " after moving snake " << p << ", tick " << ticks;
        if (III) FAIL() << "III left set";
    }

    // One tick as the game loop runs it, with random key presses for the move order.
    void tick() {
        for (int16_t i = 1; i <= NOFBTS; ++i)
            if (!LI[i] && i <= NUMP) {
                PLACESNK(i);
                LI[i] = true;
                NI[i] = 3;
            }
        for (int i = 1; i <= NUMP; ++i) {
            if (COUNTER[i] > 0) --COUNTER[i];
            if (IMC[i] > 0 && --IMC[i] == 0) IMI[i] = false;
            if (DHC[i] > 0 && --DHC[i] == 0) DHEAD[i] = false;
        }
        for (int i = 1; i <= 4; ++i) MOVED[i] = false;
        int order[4] = {1, 2, 3, 4};
        std::shuffle(order, order + 4, rng);
        const int pressed = pick(0, 4);
        for (int h = 0; h < pressed && !HasFatalFailure(); ++h) {
            const int16_t p = static_cast<int16_t>(order[h]);
            if (LI[p]) {
                move(p);
            } else if (p <= NUMP && COUNTER[p] == 0) {
                PLACESNK(p);
                LI[p] = true;
            }
        }
        for (int16_t i = 1; i <= 4 && !HasFatalFailure(); ++i)
            if (LI[i] && !MOVED[i]) move(i);
        for (int i = 1; i <= 4; ++i)
            if (LI[i] && PIX[i][1] == XPI[1] && PIY[i][1] == YPI[1]) {
                PRISE();
                PRII[i] = true;
            }
        if (chance(0.05)) DP = static_cast<int16_t>(pick(0, 4));
        WW = chance(0.1);
        PRISE1();
        // The players turn: the opposite way only reverses a double head.
        for (int i = 1; i <= NUMP; ++i) {
            if (!chance(0.3)) continue;
            const int16_t d = static_cast<int16_t>(pick(1, 4));
            if (std::abs(DI[i] - d) != 2)
                DI[i] = d;
            else if (DHEAD[i])
                TURN1(static_cast<int16_t>(i));
        }
        ++ticks;
    }

    long ticks = 0, moves = 0, games = 0, no_room = 0;
};

TEST_F(Soak, InvariantsHoldThroughRandomGames) {
    const char* env = std::getenv("COIL_SOAK_TICKS");
    const long total = env ? std::atol(env) : DEFAULT_TICKS;
    if (const char* seed = std::getenv("COIL_SOAK_SEED")) rng.seed(static_cast<uint32_t>(std::atol(seed)));
    while (ticks < total) {
        ++games;
        choose_game();
        if (!set_up()) {
            ++no_room;
            continue;
        }
        ASSERT_EQ(arena_faults(), "") << "after the set-up of game " << games;
        const long end = ticks + pick(50, 4000);
        while (ticks < end && !EXT) {
            tick();
            if (HasFatalFailure()) return;
        }
    }
    RecordProperty("games", static_cast<int>(games));
    std::printf("%ld ticks, %ld moves, %ld games (%ld without room)\n", ticks, moves, games, no_room);
    EXPECT_GT(moves, ticks);
}

}  // namespace
