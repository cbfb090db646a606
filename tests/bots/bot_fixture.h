#pragma once
// A clean coilgfx-sized arena with no walls and four key strings whose keys say what they steer.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "arena/arena.h"
#include "bots/bots.h"
#include "files/settings.h"
#include "game/state.h"
#include "platform/clock.h"

constexpr char KEEP = 30;  // the bot presses nothing

class BotArena : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        text_build = false;
        plat::randseed(20240);
        ::arena.HM = 80;
        ::arena.VM = 60;
        ::cfg.NUMP = 4;
        ::cfg.NOFBTS = 1;
        // up, left, right, down
        ::cfg.KE[1] = "ulrd";
        ::cfg.KE[2] = "ULRD";
        ::cfg.KE[3] = "wads";
        ::cfg.KE[4] = "8462";
        ::food.XPI[1] = 70;
        ::food.YPI[1] = 50;
        BOT_PRECALC();
    }

    // Snake p with the given cells, head first, heading dir; its length is the number of cells.
    static void put(int p, int16_t dir, std::initializer_list<std::pair<int, int>> cells) {
        int i = 0;
        for (auto [x, y] : cells) {
            ++i;
            ::arena.PIX[p][i] = static_cast<int16_t>(x);
            ::arena.PIY[p][i] = static_cast<int16_t>(y);
            ::arena.MAP[x][y] = static_cast<uint8_t>(p);
        }
        ::arena.NV[p] = ::arena.NI[p] = static_cast<int16_t>(i);
        ::arena.DI[p] = dir;
        ::arena.LI[p] = true;
    }

    // A three-cell snake lying straight behind its head.
    static void straight(int p, int x, int y, int16_t dir) {
        const int bx = dir == 1 ? -1 : dir == 3 ? 1 : 0;
        const int by = dir == 2 ? -1 : dir == 4 ? 1 : 0;
        put(p, dir, {{x, y}, {x + bx, y + by}, {x + 2 * bx, y + 2 * by}});
    }
};
