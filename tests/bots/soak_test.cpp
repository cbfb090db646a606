// Long games of four computer players on random settings, played by the real game loop, with the
// arena's invariants checked after every tick. COIL_SOAK_TICKS sets the ticks per program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "arena/arena.h"
#include "bot_new2/bots.h"
#include "display/display.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "platform/clock.h"
#include "platform/fake/fake.h"
#include "tests/support/invariants.h"
#include "tests/support/tempdir.h"

namespace {

long soak_ticks() {
    const char* e = std::getenv("COIL_SOAK_TICKS");
    return e != nullptr ? std::atol(e) : 12000;
}

struct Stats {
    long games = 0, ticks = 0, no_room = 0, deaths = 0;
};

int16_t pick(int lo, int hi) { return static_cast<int16_t>(lo + plat::random(hi - lo + 1)); }

// Random settings through the settings file, then the game's own set-up.
void new_game(bool txt) {
    reset_all();
    text_build = txt;
    ::strs.STR_A[1] = "coil.cfg";
    ::strs.STR_A[2] = "walls.txt";
    ::cfg.NCYCLES = 128;
    ::cfg.FDEL = 1;
    ::cfg.NUMP = 4;
    ::cfg.NOFBTS = 4;
    ::cfg.KE[1] = "ulrd";
    ::cfg.KE[2] = "ULRD";
    ::cfg.KE[3] = "wads";
    ::cfg.KE[4] = "8462";
    ::cfg.KMODE = plat::random(2) == 1;
    ::cfg.TWALLS = plat::random(2) == 1;
    ::cfg.RP = plat::random(4) == 1;
    ::cfg.HL = plat::random(2) == 1;
    ::cfg.TNP = pick(0, 10);
    ::cfg.IMP = pick(0, 10);
    ::cfg.DHP = pick(0, 10);
    ::cfg.IMMC = pick(0, 300);
    ::cfg.DHHC = pick(0, 300);
    ::cfg.FLP_I = pick(0, 250);
    // A cell size the settings file allows at a random resolution, mostly among the smaller
    // ones (large cells leave too little room for four snakes); coiltxt is 80 x 49.
    static const int width[5] = {0, 640, 800, 1024, 1280};
    ::cfg.RESCODE = pick(1, 4);
    const int lo = (width[::cfg.RESCODE] + 79) / 80, hi = width[::cfg.RESCODE] / 10;
    ::cfg.ES = txt ? 12 : pick(lo, plat::random(4) == 0 ? hi : lo + (hi - lo) / 4);
    SCH();
    GRAPH_INIT();
    arena_size();
    game_setup();
    ::game.PAUSE = false;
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
void keyboard() {
    static const char arrows[4] = {72, 75, 77, 80};
    if (plat::random(40) == 0) plat::fake::keys(std::string(1, '\0') + arrows[plat::random(4)]);
    if (plat::random(60) == 0) plat::fake::keys("/");
}

void soak(bool txt, uint32_t seed) {
    TempDir dir;
    std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/walls.txt", "walls.txt");
    plat::fake::install();
    plat::randseed(seed);
    Stats st;
    const long want = soak_ticks();
    while (st.ticks < want) {
        new_game(txt);
        plat::randseed(seed + static_cast<uint32_t>(st.games));
        ++st.games;
        // A snake without room ends the game; the tick that found no room is not looked at.
        const long len = pick(300, 5000);
        const std::string where = txt ? " (coiltxt)" : "";
        ASSERT_EQ(::arena.TD ? "" : arena_faults(), "") << "game " << st.games << where;
        for (long t = 0; t < len && !::arena.TD && st.ticks < want; ++t) {
            tick();
            ++st.ticks;
            ASSERT_EQ(::arena.TD ? "" : arena_faults(), "")
                << "game " << st.games << ", tick " << t << where;
            keyboard();
            input_stage();
            ASSERT_EQ(bots_fault(), "") << "game " << st.games << ", tick " << t << where;
        }
        st.no_room += ::arena.TD;
        for (int i = 1; i <= 4; ++i) st.deaths += ::arena.DEATHI[i];
        graph_done();
    }
    std::printf("[ soak %s ] %ld ticks in %ld games (%ld without room), %ld deaths\n",
                txt ? "coiltxt" : "coilgfx", st.ticks, st.games, st.no_room, st.deaths);
    plat::fake::uninstall();
}

TEST(BotSoak, FourComputerPlayersKeepTheArenaSoundInCoilgfx) { soak(false, 1); }

TEST(BotSoak, FourComputerPlayersKeepTheArenaSoundInCoiltxt) { soak(true, 2); }

}  // namespace
