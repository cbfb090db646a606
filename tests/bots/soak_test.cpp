// Long games of four computer players on random settings, played through the headless entry,
// with the arena's invariants checked after every tick. COIL_SOAK_TICKS sets the ticks per program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "arena/arena.h"
#include "bots/bots.h"
#include "files/settings.h"
#include "game/headless.h"
#include "tests/support/invariants.h"
#include "tests/support/players.h"

namespace {

long soak_ticks() {
    const char* e = std::getenv("COIL_SOAK_TICKS");
    return e != nullptr ? std::atol(e) : 12000;
}

struct Stats {
    long games = 0, ticks = 0, no_room = 0, deaths = 0;
};

// Random settings, then the game's own set-up through the headless entry.
void new_game(bool txt, std::mt19937& rng) {
    auto pick = [&rng](int lo, int hi) {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng));
    };
    headless::Setup s;
    s.text = txt;
    s.folder = TEST_DATA_DIR;
    s.seed = static_cast<uint32_t>(rng());
    Config& c = s.settings;
    c.NCYCLES = 128;
    c.FDEL = 1;
    players::four(c, 4, 4);
    c.KMODE = pick(0, 1) == 1;
    c.TWALLS = pick(0, 1) == 1;
    c.RP = pick(0, 3) == 1;
    c.HL = pick(0, 1) == 1;
    c.TNP = pick(0, 10);
    c.IMP = pick(0, 10);
    c.DHP = pick(0, 10);
    c.IMMC = pick(0, 300);
    c.DHHC = pick(0, 300);
    c.FLP_I = pick(0, 250);
    // A cell size the settings file allows at a random resolution, mostly among the smaller
    // ones (large cells leave too little room for four snakes); coiltxt is 80 x 49.
    static const int width[5] = {0, 640, 800, 1024, 1280};
    c.RESCODE = pick(1, 4);
    const int lo = (width[c.RESCODE] + 79) / 80, hi = width[c.RESCODE] / 10;
    c.ES = txt ? 12 : pick(lo, pick(0, 3) == 0 ? hi : lo + (hi - lo) / 4);
    headless::start(s);
}

// The computer players' last choices are keys of their own or "keep going".
std::string bots_fault() {
    for (uint8_t b = 1; b <= ::cfg.NOFBTS; ++b) {
        if (::bots.IB < 1 || ::bots.IB > 4)
            return "a bot chose direction " + std::to_string(::bots.IB);
        if (::bots.CB[b] != 30 && ::cfg.KE[b].find(::bots.CB[b]) > 3)
            return "bot " + std::to_string(b) + " pressed a key not its own";
    }
    return "";
}

// Someone at the keyboard now and then steers the food and asks for a food wall.
std::string keyboard(std::mt19937& rng) {
    static const char arrows[4] = {72, 75, 77, 80};
    std::string keys;
    if (rng() % 40 == 0) keys += std::string(1, '\0') + arrows[rng() % 4];
    if (rng() % 60 == 0) keys += "/";
    return keys;
}

void soak(bool txt, uint32_t seed) {
    std::mt19937 rng(seed);
    Stats st;
    const long want = soak_ticks();
    while (st.ticks < want) {
        new_game(txt, rng);
        ++st.games;
        // A snake without room ends the game; the tick that found no room is not looked at.
        const long len = std::uniform_int_distribution<long>(300, 5000)(rng);
        const std::string where = txt ? " (coiltxt)" : "";
        ASSERT_EQ(::arena.TD ? "" : arena_faults(), "") << "game " << st.games << where;
        for (long t = 0; t < len && !headless::ended() && st.ticks < want; ++t) {
            if (headless::tick_part()) {
                ++st.ticks;
                ASSERT_EQ(::arena.TD ? "" : arena_faults(), "")
                    << "game " << st.games << ", tick " << t << where;
            }
            headless::input_part(keyboard(rng));
            ASSERT_EQ(bots_fault(), "") << "game " << st.games << ", tick " << t << where;
        }
        st.no_room += ::arena.TD;
        for (int i = 1; i <= 4; ++i) st.deaths += ::arena.DEATHI[i];
        headless::finish();
    }
    std::printf("[ soak %s ] %ld ticks in %ld games (%ld without room), %ld deaths\n",
                txt ? "coiltxt" : "coilgfx", st.ticks, st.games, st.no_room, st.deaths);
}

TEST(BotSoak, FourComputerPlayersKeepTheArenaSoundInCoilgfx) { soak(false, 1); }

TEST(BotSoak, FourComputerPlayersKeepTheArenaSoundInCoiltxt) { soak(true, 2); }

}  // namespace
