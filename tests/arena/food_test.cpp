// The food: where it is placed, its effects, how it moves and the walls it drops.
#include <algorithm>

#include "tests/arena/arena_fixture.h"
#include "tests/arena/food_under_snakes.h"

namespace {

using Rows = std::vector<std::string>;
using Food = BothPrograms;

Rows open_arena(int w, int h) {
    Rows rows(h, "#" + std::string(w - 2, '.') + "#");
    rows.front() = rows.back() = std::string(w, '#');
    return rows;
}

TEST_F(ArenaTest, EffectChancesAreOneTenthBelowTheSetting) {
    picture(open_arena(20, 12));
    // Each effect has its own setting: the rows give the three effects different ones, and
    // every setting comes to every effect once.
    struct Case {
        int16_t tnp, imp, dhp;
    };
    const Case cases[] = {{0, 2, 5}, {2, 5, 10}, {5, 10, 1}, {10, 1, 0}, {1, 0, 2}};
    for (const auto& c : cases) {
        TNP = c.tnp;
        IMP = c.imp;
        DHP = c.dhp;
        plat::randseed(42);
        int bad = 0, imm = 0, dhh = 0;
        for (int i = 0; i < 1000; ++i) {
            PRISE();
            bad += BAD;
            imm += IMM;
            dhh += DHH;
        }
        const std::pair<int, int16_t> seen[] = {{bad, c.tnp}, {imm, c.imp}, {dhh, c.dhp}};
        for (const auto& [n, setting] : seen) {
            // Per 1000 foods: none at settings 0 and 1, else 100 per step above 1.
            const int expected = setting <= 1 ? 0 : 100 * (setting - 1);
            const int slack = setting <= 1 ? 0 : 40;
            EXPECT_GE(n, expected - slack) << c.tnp << "/" << c.imp << "/" << c.dhp;
            EXPECT_LE(n, expected + slack) << c.tnp << "/" << c.imp << "/" << c.dhp;
        }
    }
}

TEST_P(Food, IsPlacedOnFreeCellsOfThePlayingFieldOnly) {
    picture({"#######",
             "#..#..#",
             "#.1a..#",
             "#######"});
    DP = 3;
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < 400; ++i) {
        paint_all(9);
        PRISE();
        ASSERT_EQ(MAP[XPI[1]][YPI[1]], 0);
        ASSERT_EQ(colour(XPI[1], YPI[1]), 3);
        ASSERT_EQ(DP, 0);
        const std::pair<int, int> at{XPI[1] - base(), YPI[1] - base()};
        if (std::find(seen.begin(), seen.end(), at) == seen.end()) seen.push_back(at);
    }
    EXPECT_EQ(seen.size(), 7u) << "every free cell of the field comes up";
    EXPECT_FALSE(EXT);
}

TEST_P(Food, OnAFullFieldTheGameEndsAsWithNoRoom) {
    picture({"######",
             "#1a#.#",
             "######"});
    MAP[base() + 4][base() + 1] = 5;
    PRISE();
    EXPECT_TRUE(EXT);
    EXPECT_TRUE(TD);
    EXPECT_EQ(arena_faults(), "");
    // One free cell left: it is found, however long the draws take.
    EXT = TD = false;
    MAP[base() + 4][base() + 1] = 0;
    PRISE();
    EXPECT_FALSE(EXT);
    EXPECT_EQ(XPI[1], base() + 4);
    EXPECT_EQ(YPI[1], base() + 1);
}

TEST_P(Food, MovesOnlyIntoFreeCellsAndNeverThroughTheBorder) {
    struct Case {
        int16_t dp;
        Rows start, after;
    };
    const Case cases[] = {
        {0, {"#####", "#.*.#", "#####"}, {"#####", "#.*.#", "#####"}},
        {1, {"#####", "#.*.#", "#####"}, {"#####", "#..*#", "#####"}},
        {3, {"#####", "#.*.#", "#####"}, {"#####", "#*..#", "#####"}},
        {1, {"#####", "#..*#", "#####"}, {"#####", "#..*#", "#####"}},
        {4, {"#####", "#.*.#", "#####"}, {"#####", "#.*.#", "#####"}},
        {3, {"#####", "#a*.#", "#####"}, {"#####", "#a*.#", "#####"}},
        {2, {"#####", "#.*.#", "#...#", "#####"}, {"#####", "#...#", "#.*.#", "#####"}},
    };
    TWALLS = true;
    for (const auto& c : cases) {
        picture(c.start);
        paint_all(9);
        const int fx = XPI[1], fy = YPI[1];
        DP = c.dp;
        PRISE1();
        Rows now = arena();
        now[YPI[1] - base()][XPI[1] - base()] = '*';
        EXPECT_EQ(now, c.after) << "direction " << c.dp;
        EXPECT_EQ(DP, c.dp);
        const bool moved = fx != XPI[1] || fy != YPI[1];
        EXPECT_EQ(colour(fx, fy), moved ? 0 : 9);
        if (moved) {
            EXPECT_EQ(colour(XPI[1], YPI[1]), 3);
        }
    }
}

TEST_F(ArenaTest, FollowingTheSnakesTakesTheDirectionOfALiveOne) {
    picture(open_arena(12, 8));
    XPI[1] = YPI[1] = 5;
    RP = true;
    LI[1] = LI[3] = true;
    DI[1] = 2;
    DI[3] = 4;
    DI[2] = 1;
    bool down = false, up = false;
    for (int t = 0; t < 50; ++t) {
        DP = 0;
        PRISE1();
        ASSERT_TRUE(DP == 2 || DP == 4);
        down = down || DP == 2;
        up = up || DP == 4;
    }
    EXPECT_TRUE(down && up);
    // Player 4 alone is followed too.
    LI[1] = LI[3] = false;
    LI[4] = true;
    DI[4] = 1;
    DP = 0;
    PRISE1();
    EXPECT_EQ(DP, 1);
    LI[4] = false;
    // With no snake alive the food keeps its direction, and no number is drawn.
    DP = 3;
    plat::randseed(5);
    PRISE1();
    EXPECT_EQ(DP, 3);
    const int32_t next = plat::random(1000);
    plat::randseed(5);
    EXPECT_EQ(next, plat::random(1000));
}

TEST_P(Food, AWallDropsAcrossTheTrackRightBehindTheFood) {
    struct Case {
        int16_t dp;
        Rows after;  // '+' the food wall, '*' the food
    };
    const Case cases[] = {
        {1, {"#######", "#..+..#", "#..+*.#", "#..+..#", "#.....#", "#######"}},
        {2, {"#######", "#.....#", "#.+++.#", "#..*..#", "#.....#", "#######"}},
        {3, {"#######", "#..+..#", "#.*+..#", "#..+..#", "#.....#", "#######"}},
        {4, {"#######", "#.*...#", "#+++..#", "#.....#", "#.....#", "#######"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.dp));
        picture({"#######",
                 "#.....#",
                 "#..*..#",
                 "#.....#",
                 "#.....#",
                 "#######"});
        if (c.dp == 4) XPI[1] = static_cast<int16_t>(base() + 2);
        for (int k = 1; k <= 3; ++k) WX[k] = -1;
        ND = 0;
        paint_all(9);
        DP = c.dp;
        WW = true;
        PRISE1();
        Rows now = arena();
        for (int k = 1; k <= 3; ++k) {
            ASSERT_NE(WX[k], -1);
            EXPECT_EQ(colour(WX[k], WY[k]), 7);
            now[WY[k] - base()][WX[k] - base()] = '+';
        }
        now[YPI[1] - base()][XPI[1] - base()] = '*';
        EXPECT_EQ(now, c.after);
        EXPECT_EQ(ND, 5);
        EXPECT_FALSE(WW);
    }
}

TEST_P(Food, AFoodWallSkipsCellsThatAreTaken) {
    picture({"######",
             "#1a..#",
             "#.*..#",
             "######"});
    for (int k = 1; k <= 3; ++k) WX[k] = -1;
    DP = 2;  // blocked by the border: the food stays, the wall goes on the row above
    WW = true;
    PRISE1();
    EXPECT_EQ(WX[1], -1);
    EXPECT_EQ(WX[2], -1);
    EXPECT_EQ(WX[3], base() + 3);
    EXPECT_EQ(WY[3], base() + 1);
    EXPECT_EQ(arena(), (Rows{"######", "#1a#.#", "#....#", "######"}));
}

TEST_F(ArenaTest, FoodWallsComeSixTicksApartAndEachReplacesTheLast) {
    picture(open_arena(40, 8));
    XPI[1] = 2;
    YPI[1] = 3;
    for (int k = 1; k <= 4; ++k) WX[k] = -1;
    DP = 1;
    // '/' pressed at ticks 0, 3 (dropped: the cool-down runs), 6 and 7 (dropped again).
    const bool asked[] = {true, false, false, true, false, false, true, true, false, false};
    std::vector<int> laid;
    for (int t = 0; t < 10; ++t) {
        const int16_t before = WX[2];
        WW = asked[t];
        PRISE1();
        EXPECT_FALSE(WW);
        if (WX[2] != before) laid.push_back(t);
        int walls = 0;
        for (int x = 1; x < HM - 1; ++x)
            for (int y = 1; y < VM - 1; ++y) walls += MAP[x][y] == 5;
        EXPECT_EQ(walls, laid.empty() ? 0 : 3) << "tick " << t;
    }
    EXPECT_EQ(laid, (std::vector<int>{0, 6}));
    EXPECT_EQ(WX[2], 8) << "the second wall stands behind the food of tick 6";
}

TEST_F(ArenaTest, AStillFoodRebuildsItsWallInPlace) {
    picture(open_arena(10, 8));
    XPI[1] = YPI[1] = 4;
    for (int k = 1; k <= 4; ++k) WX[k] = -1;
    DP = 2;
    WW = true;
    PRISE1();
    const auto with_wall = arena();
    ND = 0;
    DP = 0;
    WW = true;
    paint_all(9);
    PRISE1();
    EXPECT_EQ(arena(), with_wall);
    EXPECT_EQ(colour(4, 4), 7);
    EXPECT_EQ(ND, 5);
}

INSTANTIATE_TEST_SUITE_P(, Food, ::testing::Bool(), program_name);

class FoodUnderSnake : public FoodUnderSnakeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FoodUnderSnake, TheScreenShowsWhatTheGridHolds) { check_cases(GetParam()); }

INSTANTIATE_TEST_SUITE_P(, FoodUnderSnake, ::testing::Bool(), program_name);

}  // namespace
