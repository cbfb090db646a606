// The food: where it is placed, its effects, how it moves and the walls it drops.
#include <algorithm>

#include "tests/arena/arena_fixture.h"
#include "tests/arena/food_under_snakes.h"

namespace {

using Rows = std::vector<std::string>;
using Food = BothPrograms;

// The first and last rows are overwritten with solid wall, so h must be at least 1. w must be at
// least 2: below that w - 2 is negative and turns into a huge string length.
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
    // An effect that read another one's setting would leave its window: in {0, 2, 5} BAD must come
    // up 0 times, while the setting 2 would give it about 100. Settings 0 and 1 both expect 0, so
    // only the other rows can tell a mix-up there.
    const Case cases[] = {{0, 2, 5}, {2, 5, 10}, {5, 10, 1}, {10, 1, 0}, {1, 0, 2}};
    for (const auto& c : cases) {
        ::cfg.TNP = c.tnp;
        ::cfg.IMP = c.imp;
        ::cfg.DHP = c.dhp;
        // The same seed in every row repeats the same draws, so the counts are fixed for a given
        // generator and the windows below cannot fail now and then.
        plat::randseed(42);
        int bad = 0, imm = 0, dhh = 0;
        for (int i = 0; i < 1000; ++i) {
            PRISE();
            // The flags are read after each PRISE and true counts as 1, so a flag left standing
            // from an earlier food would push its count up.
            bad += ::food.BAD;
            imm += ::food.IMM;
            dhh += ::food.DHH;
        }
        const std::pair<int, int16_t> seen[] = {{bad, c.tnp}, {imm, c.imp}, {dhh, c.dhp}};
        for (const auto& [n, setting] : seen) {
            // Per 1000 foods: none at settings 0 and 1, else 100 per step above 1.
            const int expected = setting <= 1 ? 0 : 100 * (setting - 1);
            // Setting 5 expects 400 and accepts 360 to 440, which leaves room for chance but not
            // for a whole step of 100. At settings 0 and 1 a single hit is already a failure.
            const int slack = setting <= 1 ? 0 : 40;
            EXPECT_GE(n, expected - slack) << c.tnp << "/" << c.imp << "/" << c.dhp;
            EXPECT_LE(n, expected + slack) << c.tnp << "/" << c.imp << "/" << c.dhp;
        }
    }
}

// Of the ten inner cells the wall, the body and the head take three, which leaves the seven that
// must all be seen.
TEST_P(Food, IsPlacedOnFreeCellsOfThePlayingFieldOnly) {
    picture({
        "#######",
        "#..#..#",
        "#.1a..#",
        "#######",
    });
    ::food.DP = 3;
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < 400; ++i) {
        // Painting before each draw makes sure that colour 3 comes from this PRISE and not from an
        // earlier food on the same cell.
        paint_all(9);
        PRISE();
        // The food is not entered in the grid: its cell still reads 0 after it has been placed.
        ASSERT_EQ(::arena.MAP[::food.XPI[1]][::food.YPI[1]], 0);
        ASSERT_EQ(colour(::food.XPI[1], ::food.YPI[1]), 3);
        ASSERT_EQ(::food.DP, 0);
        const std::pair<int, int> at{::food.XPI[1] - base(), ::food.YPI[1] - base()};
        if (std::find(seen.begin(), seen.end(), at) == seen.end()) seen.push_back(at);
    }
    EXPECT_EQ(seen.size(), 7u) << "every free cell of the field comes up";
    EXPECT_FALSE(::arena.EXT);
}

TEST_P(Food, OnAFullFieldTheGameEndsAsWithNoRoom) {
    picture({
        "######",
        "#1a#.#",
        "######",
    });
    ::arena.MAP[base() + 4][base() + 1] = 5;
    // The picture's only free cell has just been filled with the wall value 5, so no draw can
    // succeed. PRISE has to give up and set both end flags instead of searching for ever.
    PRISE();
    EXPECT_TRUE(::arena.EXT);
    EXPECT_TRUE(::arena.TD);
    EXPECT_EQ(arena_faults(), "");
    // One free cell left: it is found, however long the draws take.
    ::arena.EXT = ::arena.TD = false;
    ::arena.MAP[base() + 4][base() + 1] = 0;
    PRISE();
    EXPECT_FALSE(::arena.EXT);
    EXPECT_EQ(::food.XPI[1], base() + 4);
    EXPECT_EQ(::food.YPI[1], base() + 1);
}

TEST_P(Food, MovesOnlyIntoFreeCellsAndNeverThroughTheBorder) {
    struct Case {
        int16_t dp;
        Rows start, after;
    };
    // TWALLS is on for all rows, yet the food does not wrap as a snake would: in the fourth row a
    // wrap from column 3 would put it at column 1, but it stays.
    const Case cases[] = {
        {0, {"#####", "#.*.#", "#####"}, {"#####", "#.*.#", "#####"}},
        {1, {"#####", "#.*.#", "#####"}, {"#####", "#..*#", "#####"}},
        {3, {"#####", "#.*.#", "#####"}, {"#####", "#*..#", "#####"}},
        {1, {"#####", "#..*#", "#####"}, {"#####", "#..*#", "#####"}},
        {4, {"#####", "#.*.#", "#####"}, {"#####", "#.*.#", "#####"}},
        {3, {"#####", "#a*.#", "#####"}, {"#####", "#a*.#", "#####"}},
        {2, {"#####", "#.*.#", "#...#", "#####"}, {"#####", "#...#", "#.*.#", "#####"}},
    };
    ::cfg.TWALLS = true;
    for (const auto& c : cases) {
        picture(c.start);
        paint_all(9);
        const int fx = ::food.XPI[1], fy = ::food.YPI[1];
        ::food.DP = c.dp;
        PRISE1();
        // The star is put in by hand because the grid does not hold the food. Had the food entered
        // a taken cell, the star would hide that cell's letter and the picture would differ.
        Rows now = arena();
        now[::food.YPI[1] - base()][::food.XPI[1] - base()] = '*';
        EXPECT_EQ(now, c.after) << "direction " << c.dp;
        EXPECT_EQ(::food.DP, c.dp);
        const bool moved = fx != ::food.XPI[1] || fy != ::food.YPI[1];
        // A food that moves clears its old cell to 0. One that stays draws nothing, so the 9
        // painted before is still there.
        EXPECT_EQ(colour(fx, fy), moved ? 0 : 9);
        if (moved) {
            EXPECT_EQ(colour(::food.XPI[1], ::food.YPI[1]), 3);
        }
    }
}

TEST_F(ArenaTest, FollowingTheSnakesTakesTheDirectionOfALiveOne) {
    picture(open_arena(12, 8));
    ::food.XPI[1] = ::food.YPI[1] = 5;
    ::cfg.RP = true;
    ::arena.LI[1] = ::arena.LI[3] = true;
    ::arena.DI[1] = 2;
    ::arena.DI[3] = 4;
    ::arena.DI[2] = 1;
    bool down = false, up = false;
    for (int t = 0; t < 50; ++t) {
        ::food.DP = 0;
        PRISE1();
        // 1 would mean that dead snake 2 was followed, and 0 that no snake was picked.
        ASSERT_TRUE(::food.DP == 2 || ::food.DP == 4);
        down = down || ::food.DP == 2;
        up = up || ::food.DP == 4;
    }
    EXPECT_TRUE(down && up);
    // Player 4 alone is followed too.
    ::arena.LI[1] = ::arena.LI[3] = false;
    ::arena.LI[4] = true;
    ::arena.DI[4] = 1;
    ::food.DP = 0;
    PRISE1();
    EXPECT_EQ(::food.DP, 1);
    ::arena.LI[4] = false;
    // With no snake alive the food keeps its direction, and no number is drawn.
    ::food.DP = 3;
    plat::randseed(5);
    PRISE1();
    EXPECT_EQ(::food.DP, 3);
    // This number equals the first one after the same seed only if PRISE1 drew none in between,
    // save for a chance match.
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
        picture({
            "#######",
            "#.....#",
            "#..*..#",
            "#.....#",
            "#.....#",
            "#######",
        });
        if (c.dp == 4) ::food.XPI[1] = static_cast<int16_t>(base() + 2);
        // -1 marks a slot without a wall cell. It is set for each case, so slots filled by the
        // case before cannot pass for this one's.
        for (int k = 1; k <= 3; ++k) ::food.WX[k] = -1;
        ::food.ND = 0;
        paint_all(9);
        ::food.DP = c.dp;
        ::food.WW = true;
        // The food moves first and the wall is centred on the cell it has just left: heading right
        // from column 3 it ends at column 4 with the wall in column 3. Laid before the move, the
        // wall would stand in column 2.
        PRISE1();
        Rows now = arena();
        for (int k = 1; k <= 3; ++k) {
            // This has to stop the test, since -1 would index outside the picture below.
            ASSERT_NE(::food.WX[k], -1);
            EXPECT_EQ(colour(::food.WX[k], ::food.WY[k]), 7);
            // The grid shows food walls as '#', like the border. Renaming the three known cells
            // leaves any extra wall cell visible as a '#' that the expected picture lacks.
            now[::food.WY[k] - base()][::food.WX[k] - base()] = '+';
        }
        now[::food.YPI[1] - base()][::food.XPI[1] - base()] = '*';
        EXPECT_EQ(now, c.after);
        EXPECT_EQ(::food.ND, 5);
        EXPECT_FALSE(::food.WW);
    }
}

TEST_P(Food, AFoodWallSkipsCellsThatAreTaken) {
    picture({
        "######",
        "#1a..#",
        "#.*..#",
        "######",
    });
    for (int k = 1; k <= 3; ++k) ::food.WX[k] = -1;
    ::food.DP = 2;  // blocked by the border: the food stays, the wall goes on the row above
    ::food.WW = true;
    PRISE1();
    // Slots belong to positions, from left to right here: columns 1 and 2 hold the snake, so slots
    // 1 and 2 stay -1 and the free column 3 goes into slot 3, not into the first unused one.
    EXPECT_EQ(::food.WX[1], -1);
    EXPECT_EQ(::food.WX[2], -1);
    EXPECT_EQ(::food.WX[3], base() + 3);
    EXPECT_EQ(::food.WY[3], base() + 1);
    EXPECT_EQ(arena(), (Rows{"######", "#1a#.#", "#....#", "######"}));
}

TEST_F(ArenaTest, FoodWallsComeSixTicksApartAndEachReplacesTheLast) {
    picture(open_arena(40, 8));
    ::food.XPI[1] = 2;
    ::food.YPI[1] = 3;
    for (int k = 1; k <= 4; ++k) ::food.WX[k] = -1;
    ::food.DP = 1;
    // '/' pressed at ticks 0, 3 (dropped: the cool-down runs), 6 and 7 (dropped again).
    const bool asked[] = {true, false, false, true, false, false, true, true, false, false};
    std::vector<int> laid;
    for (int t = 0; t < 10; ++t) {
        // The food moves right on every tick, so each new wall has its middle in a new column and
        // a changed WX[2] means that one was laid.
        const int16_t before = ::food.WX[2];
        ::food.WW = asked[t];
        PRISE1();
        // A refused request is cleared too. Kept, the one from tick 3 would be served when the
        // cool-down ends, without a new key press.
        EXPECT_FALSE(::food.WW);
        if (::food.WX[2] != before) laid.push_back(t);
        int walls = 0;
        for (int x = 1; x < ::arena.HM - 1; ++x)
            for (int y = 1; y < ::arena.VM - 1; ++y) walls += ::arena.MAP[x][y] == 5;
        // The loops leave out the border ring. A second wall laid without removing the first would
        // give 6.
        EXPECT_EQ(walls, laid.empty() ? 0 : 3) << "tick " << t;
    }
    EXPECT_EQ(laid, (std::vector<int>{0, 6}));
    // The food starts at column 2, so tick t leaves the wall at column 2 + t, which is 8 for tick
    // 6.
    EXPECT_EQ(::food.WX[2], 8) << "the second wall stands behind the food of tick 6";
}

TEST_F(ArenaTest, AStillFoodRebuildsItsWallInPlace) {
    picture(open_arena(10, 8));
    ::food.XPI[1] = ::food.YPI[1] = 4;
    for (int k = 1; k <= 4; ++k) ::food.WX[k] = -1;
    ::food.DP = 2;
    ::food.WW = true;
    PRISE1();
    const auto with_wall = arena();
    ::food.ND = 0;
    ::food.DP = 0;
    ::food.WW = true;
    // The grid would look the same if the second request did nothing, so only the 7 painted over
    // this 9 shows that the wall was really laid again.
    paint_all(9);
    PRISE1();
    EXPECT_EQ(arena(), with_wall);
    EXPECT_EQ(colour(4, 4), 7);
    EXPECT_EQ(::food.ND, 5);
}

// Bool() runs each Food test twice, with false and with true, and program_name makes the test
// name's suffix from that value.
INSTANTIATE_TEST_SUITE_P(, Food, ::testing::Bool(), program_name);

// The shared fixture takes no parameter itself, so WithParamInterface is mixed in here to supply
// GetParam().
class FoodUnderSnake : public FoodUnderSnakeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FoodUnderSnake, TheScreenShowsWhatTheGridHolds) { check_cases(GetParam()); }

INSTANTIATE_TEST_SUITE_P(, FoodUnderSnake, ::testing::Bool(), program_name);

}  // namespace
