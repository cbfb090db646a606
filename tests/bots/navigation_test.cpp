// One greedy step towards a target cell: distances, blocked cells, ties and the key pressed.
#include <array>

#include "tests/bots/bot_fixture.h"

namespace {

using Nav = BotArena;

// How often GOTOMAP chooses each direction over n calls.
std::array<int, 5> choices(int16_t x, int16_t y, int n) {
    std::array<int, 5> c{};
    for (int i = 0; i < n; ++i) {
        GOTOMAP(x, y);
        ++c[::bots.IB];
    }
    return c;
}

struct Dist {
    int16_t xs, ys, xe, ye;
    uint8_t want;
};

TEST_F(Nav, PotentialIsTheCityBlockDistanceOnTheArena) {
    const Dist cases[] = {
        {3, 4, 3, 4, 0},
        {3, 4, 10, 1, 10},
        {0, 0, 79, 59, 138},
        {-1, 4, 3, 4, 255},
        {3, -1, 3, 4, 255},
        {3, 4, -1, 4, 255},
        {3, 4, 3, -1, 255},
        {80, 4, 3, 4, 255},
        {3, 4, 80, 4, 255},
        {3, 60, 3, 4, 255},
        {3, 4, 3, 60, 255},
        {79, 59, 79, 59, 0},
        // Only the low byte counts: 259 reads as 3, 200 as -56.
        {259, 4, 3, 4, 0},
        {3, 4, 200, 4, 255},
        {3, 4 - 256, 3, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(POTENTIAL(c.xs, c.ys, c.xe, c.ye), c.want)
            << c.xs << "," << c.ys << " -> " << c.xe << "," << c.ye;
}

TEST_F(Nav, PotentialReadsCoordinatesFrom128AsNegative) {
    ::arena.HM = 200;
    ::arena.VM = 200;
    EXPECT_EQ(POTENTIAL(127, 0, 0, 0), 127);
    EXPECT_EQ(POTENTIAL(128, 0, 0, 0), 255);
    EXPECT_EQ(POTENTIAL(0, 0, 0, 130), 255);
}

TEST_F(Nav, I2OGivesTheStepOfEachDirection) {
    const int want[6][2] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0, 0}};
    for (uint8_t d = 0; d <= 5; ++d) {
        ::bots.DX = 7;
        ::bots.DY = 7;
        I2O(d);
        EXPECT_EQ(::bots.DX, want[d][0]) << int(d);
        EXPECT_EQ(::bots.DY, want[d][1]) << int(d);
    }
}

struct Step {
    const char* what;
    int16_t dir;     // current direction; the body lies straight behind the head
    int16_t tx, ty;  // target
    uint8_t ib;      // the only best direction
    char key;
};

TEST_F(Nav, TheOnlyBestDirectionGivesItsKeyOrNothing) {
    const Step cases[] = {
        // right 4, down 255 (own body), left 6, up 6
        {"moving up, target to the right", 4, 15, 10, 1, 'r'},
        {"moving right, target ahead", 1, 15, 10, 1, KEEP},
        {"moving right, target above", 1, 10, 3, 4, 'u'},
        {"moving right, target below", 1, 10, 17, 2, 'd'},
        {"moving down, target to the left", 2, 4, 10, 3, 'l'},
        {"moving left, target on the next cell", 3, 9, 10, 3, KEEP},
    };
    for (const auto& c : cases) {
        SetUp();
        straight(1, 10, 10, c.dir);
        ::bots.BPI = 1;
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            plat::randseed(seed);
            GOTOMAP(c.tx, c.ty);
            ASSERT_EQ(::bots.IB, c.ib) << c.what;
            ASSERT_EQ(::bots.CB[1], c.key) << c.what;
        }
    }
}

TEST_F(Nav, EqualScoresAreChosenEquallyOften) {
    // From (10, 10) moving right, (12, 12) is 3 away to the right and 3 away below; up is 5.
    straight(1, 10, 10, 1);
    ::bots.BPI = 1;
    const auto c = choices(12, 12, 10000);
    EXPECT_EQ(c[3] + c[4], 0);
    EXPECT_NEAR(c[1], 5000, 300);
    EXPECT_NEAR(c[2], 5000, 300);
}

TEST_F(Nav, TheCellBehindTheHeadIsNeverChosenWhileAnotherIsOpen) {
    // Target straight behind a snake moving up: left, right and up all score 6.
    straight(1, 10, 10, 4);
    ::bots.BPI = 1;
    const auto c = choices(10, 15, 6000);
    EXPECT_EQ(c[2], 0);
    for (int d : {1, 3, 4}) EXPECT_NEAR(c[d], 2000, 200) << d;
}

TEST_F(Nav, OccupiedNeighboursScoreAsImpossible) {
    straight(1, 10, 10, 1);
    ::arena.MAP[11][10] = 5;  // wall ahead
    ::arena.MAP[10][9] = 2;   // another snake above
    ::bots.BPI = 1;
    const auto c = choices(20, 5, 200);
    EXPECT_EQ(c[2], 200);
}

TEST_F(Nav, TheFoodCellIsFreeAndTheBotWalksOntoIt) {
    straight(1, 10, 10, 4);
    ::food.XPI[1] = 11;
    ::food.YPI[1] = 10;
    ::bots.BPI = 1;
    GOTOMAP(::food.XPI[1], ::food.YPI[1]);
    EXPECT_EQ(::bots.IB, 1);
    EXPECT_EQ(::bots.CB[1], 'r');
}

TEST_F(Nav, ACornerHeadOnlyLooksInsideTheGrid) {
    // Head at (0, 0) moving left, body to its right: only down is possible.
    put(1, 3, {{0, 0}, {1, 0}, {2, 0}});
    ::bots.BPI = 1;
    EXPECT_EQ(choices(5, 5, 100)[2], 100);
    EXPECT_EQ(::bots.CB[1], 'd');
    // Bottom right corner of the largest arena, moving down: only left.
    put(2, 2, {{79, 59}, {79, 58}, {79, 57}});
    ::bots.BPI = 2;
    EXPECT_EQ(choices(70, 59, 100)[3], 100);
    EXPECT_EQ(::bots.CB[2], 'L');
}

TEST_F(Nav, AnArenaLargerThanTheGridEndsAtTheGrid) {
    ::arena.HM = 100;
    ::arena.VM = 70;
    // The cell to the right lies in the arena but beyond the 80 x 60 grid.
    straight(1, 79, 30, 4);
    ::bots.BPI = 1;
    EXPECT_EQ(choices(95, 30, 100)[1], 0);
    // And the cell below, beyond the last row.
    straight(2, 40, 59, 1);
    ::bots.BPI = 2;
    EXPECT_EQ(choices(40, 69, 100)[2], 0);
}

TEST_F(Nav, BoxedInTheBotPicksAnyOfTheFourAtRandom) {
    straight(1, 10, 10, 1);
    ::arena.MAP[11][10] = 5;
    ::arena.MAP[10][9] = 5;
    ::arena.MAP[10][11] = 3;
    ::bots.BPI = 1;
    int keys[128] = {};
    for (int i = 0; i < 8000; ++i) {
        GOTOMAP(30, 30);
        ++keys[static_cast<unsigned char>(::bots.CB[1])];
    }
    // Right is the current direction, so it presses nothing.
    for (char k : {KEEP, 'd', 'l', 'u'}) EXPECT_NEAR(keys[static_cast<int>(k)], 2000, 200) << k;
    EXPECT_EQ(keys[static_cast<int>('r')], 0);
}

TEST_F(Nav, ATargetOffTheArenaMakesEveryDirectionACandidate) {
    straight(1, 10, 10, 1);
    ::bots.BPI = 1;
    for (auto [x, y] : {std::pair<int16_t, int16_t>{-2, 10}, {10, 60}, {200, 10}}) {
        const auto c = choices(x, y, 4000);
        for (int d = 1; d <= 4; ++d) EXPECT_NEAR(c[d], 1000, 150) << x << "," << y << " " << d;
    }
}

TEST_F(Nav, AShortKeyStringPressesNothingForAMissingKey) {
    ::cfg.KE[1] = "ul";
    straight(1, 10, 10, 4);
    ::bots.BPI = 1;
    GOTOMAP(15, 10);
    EXPECT_EQ(::bots.IB, 1);
    EXPECT_EQ(::bots.CB[1], KEEP);
}

}  // namespace
