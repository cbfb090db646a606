#pragma once
// A clean coilgfx-sized arena with no walls and four key strings whose keys say what they steer.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "arena/arena.h"
#include "bot_new2/bots.h"
#include "files/settings.h"
#include "game/game.h"
#include "platform/clock.h"

constexpr char KEEP = 30;  // the bot presses nothing

class BotArena : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        TEXTBUILD = false;
        plat::randseed(20240);
        HM = 80;
        VM = 60;
        NUMP = 4;
        NOFBTS = 1;
        // up, left, right, down
        KE[1] = "ulrd";
        KE[2] = "ULRD";
        KE[3] = "wads";
        KE[4] = "8462";
        XPI[1] = 70;
        YPI[1] = 50;
        BOT_PRECALC();
    }

    // Snake p with the given cells, head first, heading dir; its length is the number of cells.
    static void put(int p, int16_t dir, std::initializer_list<std::pair<int, int>> cells) {
        int i = 0;
        for (auto [x, y] : cells) {
            ++i;
            PIX[p][i] = static_cast<int16_t>(x);
            PIY[p][i] = static_cast<int16_t>(y);
            MAP[x][y] = static_cast<uint8_t>(p);
        }
        NV[p] = NI[p] = static_cast<int16_t>(i);
        DI[p] = dir;
        LI[p] = true;
    }

    // A three-cell snake lying straight behind its head.
    static void straight(int p, int x, int y, int16_t dir) {
        const int bx = dir == 1 ? -1 : dir == 3 ? 1 : 0;
        const int by = dir == 2 ? -1 : dir == 4 ? 1 : 0;
        put(p, dir, {{x, y}, {x + bx, y + by}, {x + 2 * bx, y + 2 * by}});
    }
};
