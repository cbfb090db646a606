// The choice of a task by cost: eat, attack, pursue, retreat, and the ties between them.
#include <set>
#include <vector>

#include "tests/bots/bot_fixture.h"

namespace {

using Dirs = std::set<int>;

// The directions one decision of bot p takes over many seeds.
Dirs decisions(uint8_t p) {
    Dirs seen;
    for (uint32_t seed = 1; seed <= 64; ++seed) {
        plat::randseed(seed);
        CALC_P(p);
        seen.insert(::bots.IB);
    }
    return seen;
}

using Tasks = BotArena;

TEST_F(Tasks, PrecalcCountsTheTargetsOfEachTask) {
    for (int16_t n : {1, 2, 3, 4}) {
        ::cfg.NUMP = n;
        BOT_PRECALC();
        EXPECT_EQ(::bots.T_NPAR[1], 1);
        EXPECT_EQ(::bots.T_NPAR[2], n);
        EXPECT_EQ(::bots.T_NPAR[3], n);
        EXPECT_EQ(::bots.T_NPAR[4], 1);
    }
    // A hand-edited settings file may ask for more snakes than there are slots.
    ::cfg.NUMP = 7;
    BOT_PRECALC();
    EXPECT_EQ(::bots.T_NPAR[2], 4);
    EXPECT_EQ(::bots.T_NPAR[3], 4);
}

TEST_F(Tasks, FitnessComparesTheLengths) {
    ::bots.BPI = 2;
    const struct {
        int16_t bot, other;
        double want;
    } cases[] = {
        {0, 0, 1.0}, {3, 0, 1.0}, {0, 3, -1.0}, {4, 4, 0.0}, {3, 16, -13.0 / 19.0}, {9, 3, 0.5},
    };
    for (const auto& c : cases) {
        ::arena.NI[2] = c.bot;
        ::arena.NI[1] = c.other;
        EXPECT_DOUBLE_EQ(FITNESS(1), c.want) << c.bot << " vs " << c.other;
    }
}

TEST_F(Tasks, MeasuresOnTheHeads) {
    EXPECT_EQ(SIGN(0), 0);
    EXPECT_EQ(SIGN(7), 1);
    EXPECT_EQ(SIGN(-32768), -1);
    EXPECT_EQ(min16(3, 5), 3);
    EXPECT_EQ(min16(5, -3), -3);
    EXPECT_EQ(min16(4, 4), 4);
    straight(1, 20, 20, 1);
    straight(2, 23, 25, 1);
    straight(3, 30, 20, 1);
    ::bots.BPI = 1;
    EXPECT_EQ(T_PERP(2), 3);
    EXPECT_EQ(T_PERP(3), 0);
}

struct Food {
    int16_t x, y;
    uint8_t cost;
    Dirs dirs;
};

TEST_F(Tasks, ABotAloneAlwaysEats) {
    const Food cases[] = {
        {25, 20, 5, {1}}, {20, 12, 8, {4}},       {14, 20, 6, {1, 2, 4}},
        {21, 20, 1, {1}}, {20, 20, 0, {1, 2, 4}},
    };
    for (const auto& c : cases) {
        SetUp();
        ::cfg.NUMP = 1;
        BOT_PRECALC();
        straight(1, 20, 20, 1);
        ::food.XPI[1] = c.x;
        ::food.YPI[1] = c.y;
        const Dirs seen = decisions(1);
        EXPECT_EQ(::bots.T[1][1], c.cost);
        EXPECT_EQ(::bots.T[2][1], 255);
        EXPECT_EQ(::bots.T[3][1], 255);
        EXPECT_EQ(::bots.T[4][1], 254);
        EXPECT_EQ(seen, c.dirs) << c.x << "," << c.y;
    }
}

struct Attack {
    const char* what;
    int hx, hy;  // the human's head (player 2)
    int16_t hdir;
    bool bent;       // its body comes from below (it has just turned), else it lies straight
    int bx, by;      // the bot's head (player 1), moving up
    int16_t fx, fy;  // food
    uint8_t cost;    // T[2][2]
    Dirs dirs;       // the bot's step
};

TEST_F(Tasks, AttackCutsOffANearbySnake) {
    const Attack cases[] = {
        {"on its row ahead: target one ahead of it", 10, 10, 1, false, 13, 10, 20, 10, 0, {3}},
        {"the bot on the food: eating wins", 10, 10, 1, false, 13, 10, 13, 10, 0, {1, 3, 4}},
        {"moving away on the same row: target one ahead", 10, 10, 3, true, 13, 10, 20, 10, 0, {3}},
        {"distance 6 on its row", 10, 10, 1, false, 16, 10, 20, 10, 255, {1}},
        {"distance 6 off its row", 10, 10, 1, false, 13, 13, 20, 10, 255, {}},
        {"ahead, one row off: target two ahead", 10, 10, 1, false, 12, 11, 20, 30, 1, {4}},
        {"ahead, distance 5", 10, 10, 1, false, 13, 12, 20, 30, 2, {}},
        {"behind and off its row", 10, 10, 1, false, 8, 12, 20, 30, 255, {}},
        {"on its column below it, moving down", 10, 10, 2, false, 10, 13, 20, 30, 0, {}},
        {"on its row while it moves down", 10, 10, 2, false, 13, 10, 20, 30, 255, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        ::cfg.NUMP = 2;
        BOT_PRECALC();
        if (c.bent) put(2, c.hdir, {{c.hx, c.hy}, {c.hx, c.hy + 1}, {c.hx, c.hy + 2}});
        else straight(2, c.hx, c.hy, c.hdir);
        straight(1, c.bx, c.by, 4);
        ::food.XPI[1] = c.fx;
        ::food.YPI[1] = c.fy;
        const Dirs seen = decisions(1);
        EXPECT_EQ(::bots.T[2][2], c.cost) << c.what;
        EXPECT_EQ(::bots.T[2][1], 255) << c.what;
        if (!c.dirs.empty()) {
            EXPECT_EQ(seen, c.dirs) << c.what;
        }
    }
}

TEST_F(Tasks, ADeadSnakeIsNoTarget) {
    ::cfg.NUMP = 2;
    BOT_PRECALC();
    straight(2, 10, 10, 1);
    straight(1, 13, 10, 4);
    ::food.XPI[1] = 14;
    ::food.YPI[1] = 10;
    ::arena.NI[2] = 0;
    CALC_P(1);
    EXPECT_EQ(::bots.T[2][2], 255);
    EXPECT_EQ(::bots.T[3][2], 255);
}

TEST_F(Tasks, OfTwoEqualAttacksTheLowerPlayerIsTaken) {
    // The bot at (20, 20) moving up, one snake coming from each side along its row.
    for (bool two_on_left : {true, false}) {
        SetUp();
        ::cfg.NUMP = 3;
        BOT_PRECALC();
        straight(1, 20, 20, 4);
        straight(two_on_left ? 2 : 3, 17, 20, 1);
        straight(two_on_left ? 3 : 2, 23, 20, 3);
        ::food.XPI[1] = 50;
        ::food.YPI[1] = 50;
        const Dirs seen = decisions(1);
        EXPECT_EQ(::bots.T[2][2], 0);
        EXPECT_EQ(::bots.T[2][3], 0);
        EXPECT_EQ(seen, two_on_left ? Dirs{3} : Dirs{1});
    }
}

struct Chase {
    int16_t db, dj;  // the bot's and the other snake's distance to the food
    bool feasible;
};

TEST_F(Tasks, PursuitOnlyOfASnakeNotMuchFartherFromTheFood) {
    const Chase cases[] = {
        {4, 5, true},   {4, 6, false}, {1, 1, true}, {1, 2, false},  {8, 10, true},
        {8, 11, false}, {0, 1, false}, {5, 3, true}, {12, 15, true}, {12, 16, false},
    };
    for (const auto& c : cases) {
        SetUp();
        ::cfg.NUMP = 2;
        BOT_PRECALC();
        ::food.XPI[1] = 30;
        ::food.YPI[1] = 30;
        straight(1, 30 - c.db, 30, 1);
        straight(2, 30, 30 + c.dj, 4);
        CALC_P(1);
        EXPECT_EQ(::bots.T[3][2], c.feasible ? c.db + c.dj : 255) << c.db << " vs " << c.dj;
        EXPECT_EQ(::bots.T[3][1], 255);
    }
}

struct Lengths {
    int16_t first, bot;
    uint8_t cost;
};

TEST_F(Tasks, RetreatFromAPlayerOneMoreThanFiveTimesAsLong) {
    const Lengths cases[] = {
        {16, 3, 1},  {15, 3, 254}, {6, 1, 1},     {5, 1, 254},     {1, 0, 1},
        {0, 0, 254}, {3, 16, 254}, {510, 101, 1}, {510, 102, 254},
    };
    for (const auto& c : cases) {
        SetUp();
        ::cfg.NUMP = 2;
        ::cfg.NOFBTS = 2;
        BOT_PRECALC();
        straight(1, 60, 50, 1);
        // The bot heads up at (35, 35), where the way to the middle (40, 30) goes right or up
        // and the way to (30, 40), the middle with its coordinates swapped, would go left.
        straight(2, 35, 35, 4);
        ::arena.NI[1] = c.first;
        ::arena.NI[2] = c.bot;
        ::food.XPI[1] = 35;
        ::food.YPI[1] = 3;
        const Dirs seen = decisions(2);
        EXPECT_EQ(::bots.T[4][1], c.cost) << c.first << " vs " << c.bot;
        // Eating would go up only.
        EXPECT_EQ(seen, (c.cost == 1 ? Dirs{1, 4} : Dirs{4})) << c.first << " vs " << c.bot;
    }
}

TEST_F(Tasks, PlayerOneNeverRetreats) {
    ::cfg.NUMP = 2;
    BOT_PRECALC();
    straight(1, 10, 10, 1);
    straight(2, 60, 50, 1);
    ::arena.NI[2] = 100;
    CALC_P(1);
    EXPECT_EQ(::bots.T[4][1], 254);
}

struct Cost {
    int task, param;
    uint8_t cost;
};

struct Pick {
    const char* what;
    std::vector<Cost> costs;  // every other cost is 255
    Dirs dirs;
};

TEST_F(Tasks, TheCheapestTaskWinsAndTiesGoToTheLowerTaskAndPlayer) {
    // The bot at (20, 20) moving up. Eating goes up, attacking or pursuing player 2 goes right,
    // player 3 left; retreating (to (40, 30)) goes right.
    const Pick cases[] = {
        {"eat before pursuit", {{1, 1, 3}, {3, 2, 3}}, {4}},
        {"attack the lower player", {{2, 2, 2}, {2, 3, 2}}, {1}},
        {"attack before pursuit", {{2, 3, 2}, {3, 2, 2}}, {3}},
        {"pursue the lower player", {{3, 2, 4}, {3, 3, 4}}, {1}},
        {"eat before retreat", {{1, 1, 1}, {4, 1, 1}}, {4}},
        {"retreat at 1", {{2, 3, 2}, {4, 1, 1}}, {1}},
        {"retreat at 254 as the last resort", {{4, 1, 254}}, {1}},
        {"the cheapest", {{1, 1, 9}, {3, 3, 8}}, {3}},
    };
    ::cfg.NUMP = 3;
    BOT_PRECALC();
    straight(1, 20, 20, 4);
    straight(2, 26, 20, 1);
    straight(3, 14, 20, 3);
    ::food.XPI[1] = 20;
    ::food.YPI[1] = 14;
    ::bots.BPI = 1;
    for (const auto& c : cases) {
        Dirs seen;
        for (uint32_t seed = 1; seed <= 64; ++seed) {
            for (auto& row : ::bots.T)
                for (auto& t : row) t = 255;
            for (const auto& k : c.costs) ::bots.T[k.task][k.param] = k.cost;
            plat::randseed(seed);
            EXEC_BEST_TASK();
            seen.insert(::bots.IB);
        }
        EXPECT_EQ(seen, c.dirs) << c.what;
    }
}

TEST_F(Tasks, AnAttackTargetOffTheArenaMovesTheBotAtRandom) {
    // coiltxt: a snake at the right edge heads into the frame at x = HM, which lies off the
    // arena of the navigation (0 <= x < HM).
    text_build = true;
    ::arena.HM = 80;
    ::arena.VM = 49;
    ::cfg.NUMP = 2;
    BOT_PRECALC();
    straight(2, 79, 20, 1);
    straight(1, 76, 20, 4);
    ::food.XPI[1] = 10;
    ::food.YPI[1] = 40;
    const Dirs seen = decisions(1);
    EXPECT_EQ(::bots.T[2][2], 0);
    EXPECT_EQ(seen, (Dirs{1, 2, 3, 4}));
}

}  // namespace
