// Long games of four computer players on random settings, played on the real rules, with the
// arena's invariants checked after every tick. COIL_SOAK_TICKS sets the ticks per program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "arena/arena.h"
#include "bot_new2/bots.h"
#include "display/display.h"
#include "files/settings.h"
#include "game/game.h"
#include "platform/clock.h"
#include "platform/fake/fake.h"
#include "tests/support/invariants.h"

namespace {

long soak_ticks() {
    const char* e = std::getenv("COIL_SOAK_TICKS");
    return e != nullptr ? std::atol(e) : 12000;
}

struct Stats {
    long games = 0, ticks = 0, no_room = 0, deaths = 0, turns = 0, reversals = 0;
};

int16_t pick(int lo, int hi) { return static_cast<int16_t>(lo + plat::random(hi - lo + 1)); }

// Random settings, and the rest of the game start as the game does it, without the files and
// the walls file.
void new_game(bool txt) {
    reset_all();
    TEXTBUILD = txt;
    NUMP = 4;
    NOFBTS = 4;
    KE[1] = "ulrd";
    KE[2] = "ULRD";
    KE[3] = "wads";
    KE[4] = "8462";
    KMODE = plat::random(2) == 1;
    TWALLS = plat::random(2) == 1;
    RP = plat::random(4) == 1;
    HL = plat::random(2) == 1;
    TNP = pick(0, 10);
    IMP = pick(0, 10);
    DHP = pick(0, 10);
    IMMC = pick(0, 300);
    DHHC = pick(0, 300);
    FLP_I = pick(0, 250);
    // A cell size the settings file allows at a random resolution, mostly among the smaller
    // ones (large cells leave too little room for four snakes); coiltxt is 80 x 49.
    static const int width[5] = {0, 640, 800, 1024, 1280};
    RESCODE = pick(1, 4);
    const int lo = (width[RESCODE] + 79) / 80, hi = width[RESCODE] / 10;
    ES = txt ? 12 : pick(lo, plat::random(4) == 0 ? hi : lo + (hi - lo) / 4);
    GRAPH_INIT();
    ARENA_SIZE();

    for (int i = 1; i <= 4; ++i) HCI[i] = static_cast<int16_t>(HL ? CI[i] + 8 : CI[i]);
    if (!txt) {
        if (TWALLS) {
            FRAME(0, 0, static_cast<int16_t>(HM - 1), static_cast<int16_t>(VM - 1));
        } else {
            WALL(0, 0, HM - 1, 0);
            WALL(0, 0, 0, VM - 1);
            WALL(HM - 1, VM - 1, HM - 1, 0);
            WALL(HM - 1, VM - 1, 0, HM - 1);
        }
    }
    for (int i = 1; i <= 4; ++i) {
        NV[i] = 3;
        DI[i] = 1;
        NI[i] = 1;
    }
    GENERATE_MAP();
    BOT_PRECALC();
    for (int16_t i = 1; i <= NUMP; ++i) PLACESNK(i);
    for (int i = 1; i <= 4; ++i) LI[i] = i <= NUMP;
    for (int i = 1; i <= 4; ++i) WX[i] = -1;
    PRISE();
    if (txt) FRAME(1, 1, HM, VM);
}

// One tick: computer snakes come back, timers run down, the snakes move (those that turned
// first, in the order of their keys), the food is taken and moves.
void tick() {
    for (int16_t i = 1; i <= NOFBTS; ++i) {
        if (!LI[i] && i <= NUMP) {
            PLACESNK(i);
            LI[i] = true;
            NI[i] = 3;
        }
    }
    for (int i = 1; i <= NUMP; ++i) {
        if (COUNTER[i] > 0) --COUNTER[i];
        if (IMC[i] > 0 && --IMC[i] == 0) IMI[i] = false;
        if (DHC[i] > 0 && --DHC[i] == 0) DHEAD[i] = false;
    }
    for (int i = 1; i <= 4; ++i) {
        MOVED[i] = false;
        ORDER[i] = 0;
    }
    for (size_t k = 0; k < QQQ.size(); ++k)
        for (uint8_t j = 1; j <= 4; ++j)
            if (KE[j].find(QQQ[k]) != std::string::npos) ORDER[k + 1] = j;
    for (int h = 1; h <= NUMP; ++h) {
        const int16_t p = ORDER[h];
        if (p >= 1 && p <= 4 && LI[p]) MOV(p);
    }
    for (int16_t i = 1; i <= 4; ++i) {
        if (LI[i] && !MOVED[i]) MOV(i);
    }
    for (int i = 1; i <= 4; ++i) {
        if (LI[i] && PIX[i][1] == XPI[1] && PIY[i][1] == YPI[1]) {
            PRISE();
            PRII[i] = true;
        }
    }
    // Someone at the keyboard now and then steers the food and asks for a food wall.
    if (plat::random(40) == 0) DP = pick(1, 4);
    if (plat::random(60) == 0) WW = true;
    PRISE1();
}

// The computer players choose their keys, and each chosen key turns its snake: the key's
// position in a key string gives the direction; the opposite one reverses a double head.
std::string input(Stats& st) {
    QQQ.clear();
    for (uint8_t b = 1; b <= NOFBTS; ++b) {
        CALC_P(b);
        if (IB < 1 || IB > 4)
            return "bot " + std::to_string(b) + " chose direction " + std::to_string(IB);
        if (CB[b] != 30 && KE[b].find(CB[b]) > 3)
            return "bot " + std::to_string(b) + " pressed a key not its own";
        if (KE[b].find(CB[b]) != std::string::npos) QQQ += CB[b];
    }
    static const int16_t dir_of[5] = {0, 4, 3, 1, 2};
    for (char key : QQQ) {
        for (int16_t i = 1; i <= NUMP; ++i) {
            const auto q = KE[i].find(key);
            if (q > 3) continue;
            const int16_t d = dir_of[q + 1];
            if (std::abs(DI[i] - d) != 2) {
                DI[i] = d;
                ++st.turns;
            } else if (DHEAD[i]) {
                TURN1(i);
                ++st.reversals;
            }
        }
    }
    return "";
}

void soak(bool txt, uint32_t seed) {
    plat::fake::install();
    plat::randseed(seed);
    Stats st;
    const long want = soak_ticks();
    while (st.ticks < want) {
        new_game(txt);
        ++st.games;
        // A snake without room ends the game; the tick that found no room is not looked at.
        const long len = pick(300, 5000);
        const std::string where = txt ? " (coiltxt)" : "";
        for (long t = 0; t < len && !TD && st.ticks < want; ++t) {
            std::string fault = t == 0 ? arena_faults() : "";
            if (fault.empty()) fault = input(st);
            ASSERT_EQ(fault, "") << "game " << st.games << ", tick " << t << where;
            tick();
            ++st.ticks;
            fault = TD ? "" : arena_faults();
            ASSERT_EQ(fault, "") << "game " << st.games << ", tick " << t << where;
        }
        st.no_room += TD;
        for (int i = 1; i <= 4; ++i) st.deaths += DEATHI[i];
        GRAPH_DONE();
    }
    std::printf("[ soak %s ] %ld ticks in %ld games (%ld without room), %ld deaths, %ld turns, "
                "%ld reversals\n",
                txt ? "coiltxt" : "coilgfx", st.ticks, st.games, st.no_room, st.deaths, st.turns,
                st.reversals);
    plat::fake::uninstall();
}

TEST(BotSoak, FourComputerPlayersKeepTheArenaSoundInCoilgfx) { soak(false, 1); }

TEST(BotSoak, FourComputerPlayersKeepTheArenaSoundInCoiltxt) { soak(true, 2); }

}  // namespace
