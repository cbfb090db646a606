// Placing a fresh snake, and removing one.
#include "tests/arena/arena_fixture.h"

namespace {

using Placement = BothPrograms;

// An open arena of w x h cells: border ring of wall, free inside.
std::vector<std::string> open_arena(int w, int h) {
    std::vector<std::string> rows(h, "#" + std::string(w - 2, '.') + "#");
    rows.front() = rows.back() = std::string(w, '#');
    return rows;
}

TEST_P(Placement, OnlyTheOneTenCellRunIsTaken) {
    // coilgfx draws tails in columns 1..4 (only 1 leaves ten cells before the border) and rows
    // 1..3, the last one the border; row 2 is blocked. coiltxt draws them in columns 2..11 (only
    // 2 will do) of its one row.
    if (text_build)
        picture({
            "############",
            "#..........#",
            "############",
        });
    else
        picture({
            "############",
            "#..........#",
            "#.........##",
            "############",
        });
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const auto before = arena();
        plat::randseed(seed);
        ::arena.LI[2] = true;
        PLACESNK(2);
        ASSERT_FALSE(::arena.EXT) << "seed " << seed;
        const int x = base() + 1, y = base() + 1;
        EXPECT_EQ(::arena.PIX[2][3], x);
        EXPECT_EQ(::arena.PIX[2][2], x + 1);
        EXPECT_EQ(::arena.PIX[2][1], x + 2);
        EXPECT_EQ(::arena.PIY[2][1], y);
        EXPECT_EQ(::arena.NI[2], 3);
        EXPECT_EQ(::arena.NV[2], 3);
        EXPECT_EQ(::arena.DI[2], 1);
        EXPECT_EQ(::arena.DLOG[2], 1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(::arena.MAP[x + i][y], 2);
        for (int i = 3; i < 10; ++i)
            EXPECT_EQ(::arena.MAP[x + i][y], 0) << "the seven cells ahead are free";
        EXPECT_EQ(arena_faults(), "");
        for (int i = 0; i < 3; ++i) ::arena.MAP[x + i][y] = 0;
        ::arena.LI[2] = false;
        ASSERT_EQ(arena(), before);
    }
}

TEST_P(Placement, RunsReachingTheRightBorderOrOnTheBottomRowAreRejected) {
    // On an open arena every column the draw allows is taken up to the last one that leaves ten
    // cells before the right border, and never the bottom row.
    picture(open_arena(16, 6));
    const int last_x = text_build ? ::arena.HM - 10 : ::arena.HM - 11;
    std::vector<bool> x_seen(::arena.HM + 2), y_seen(::arena.VM + 2);
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        plat::randseed(seed);
        PLACESNK(1);
        ASSERT_FALSE(::arena.EXT);
        const int x3 = ::arena.PIX[1][3], y3 = ::arena.PIY[1][3];
        ASSERT_GE(x3, base() + 1);
        ASSERT_LE(x3, last_x);
        ASSERT_GE(y3, base() + 1);
        ASSERT_LE(y3, base() + ::arena.VM - 2);
        x_seen[x3] = y_seen[y3] = true;
        for (int i = 0; i < 3; ++i) ::arena.MAP[x3 + i][y3] = 0;
    }
    for (int x = base() + 1; x <= last_x; ++x) EXPECT_TRUE(x_seen[x]) << "column " << x;
    for (int y = base() + 1; y <= base() + ::arena.VM - 2; ++y)
        EXPECT_TRUE(y_seen[y]) << "row " << y;
}

TEST_P(Placement, NoRoomEndsTheGameAfterAHundredMisses) {
    picture(open_arena(20, 8));
    for (int y = base() + 1; y <= base() + ::arena.VM - 2; ++y)  // no ten-cell run anywhere
        ::arena.MAP[base() + 7][y] = ::arena.MAP[base() + 14][y] = 5;
    const auto before = arena();
    paint_all(9);
    ::arena.NI[3] = 7;
    ::arena.DI[3] = 4;
    ::arena.DHEAD[3] = true;
    ::arena.DHC[3] = 20;
    ::arena.IMI[3] = true;
    ::arena.IMC[3] = 4;
    plat::randseed(7);
    PLACESNK(3);
    EXPECT_TRUE(::arena.EXT);
    EXPECT_TRUE(::arena.TD);
    EXPECT_EQ(arena(), before);
    for (int x = 0; x < ::arena.HM; ++x)
        for (int y = 0; y < ::arena.VM; ++y) ASSERT_EQ(colour(x, y), 9) << "nothing is drawn";
    EXPECT_EQ(::arena.NI[3], 3);
    EXPECT_EQ(::arena.NV[3], 3);
    EXPECT_EQ(::arena.DI[3], 1);
    EXPECT_FALSE(::arena.DHEAD[3]);
    EXPECT_EQ(::arena.DHC[3], 0);
    EXPECT_TRUE(::arena.IMI[3]) << "immunity is left alone";
    EXPECT_EQ(::arena.IMC[3], 4);
    // The search stops once the count passes 100: 101 candidates of two draws each.
    const int32_t next = plat::random(1000);
    plat::randseed(7);
    for (int i = 0; i < 202; ++i) plat::random(1);
    EXPECT_EQ(next, plat::random(1000));
}

TEST_P(Placement, IsDrawnInBodyColourWithTheHeadBrightWhenAsked) {
    for (bool hl : {false, true}) {
        ::cfg.HL = hl;
        ::arena.HCI[4] = static_cast<int16_t>(hl ? CI[4] + 8 : CI[4]);
        picture(open_arena(14, 4));
        paint_all(9);
        PLACESNK(4);
        ASSERT_FALSE(::arena.EXT);
        EXPECT_EQ(colour(::arena.PIX[4][3], ::arena.PIY[4][3]), CI[4]);
        EXPECT_EQ(colour(::arena.PIX[4][2], ::arena.PIY[4][2]), CI[4]);
        EXPECT_EQ(colour(::arena.PIX[4][1], ::arena.PIY[4][1]), ::arena.HCI[4]);
    }
}

TEST_P(Placement, MayLieOverTheFood) {
    // The only run there is starts on the food.
    picture({
        "############",
        "#*.........#",
        "############",
    });
    PLACESNK(1);
    ASSERT_FALSE(::arena.EXT);
    EXPECT_EQ(::arena.PIX[1][3], base() + 1);
    EXPECT_EQ(::food.XPI[1], base() + 1);
    EXPECT_EQ(::food.YPI[1], base() + 1);
    EXPECT_EQ(::arena.MAP[::food.XPI[1]][::food.YPI[1]], 1);
}

INSTANTIATE_TEST_SUITE_P(, Placement, ::testing::Bool(), program_name);

TEST_F(ArenaTest, RemovalErasesSegmentsUpToTheNominalLength) {
    picture({
        "#########",
        "#.111a..#",
        "#########",
    });
    paint_all(9);
    ::arena.LI[1] = false;
    ::arena.NI[1] = 2;
    DELSNK(1);
    EXPECT_EQ(arena(), (std::vector<std::string>{
                           "#########",
                           "#.11....#",
                           "#########",
                       }));
    EXPECT_EQ(colour(5, 1), 0);
    EXPECT_EQ(colour(4, 1), 0);
    EXPECT_EQ(colour(3, 1), 9);
    ::arena.NI[1] = 0;
    DELSNK(1);
    EXPECT_EQ(::arena.MAP[3][1], 1) << "at length 0 nothing is removed";
}

}  // namespace
