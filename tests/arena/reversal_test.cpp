// Turning snakes end for end.
#include "tests/arena/arena_fixture.h"

namespace {

using Body = std::vector<std::pair<int, int>>;
using Reversal = BothPrograms;

Body body_of(int p) {
    Body b;
    for (int i = 1; i <= ::arena.NV[p]; ++i) b.push_back({::arena.PIX[p][i], ::arena.PIY[p][i]});
    return b;
}

TEST_F(ArenaTest, ReversalPointsTheNewHeadAwayFromItsNeck) {
    struct Case {
        Body body;
        int16_t di;
        Body after;
        int16_t di_after;
    };
    const Case cases[] = {
        {{{12, 5}, {11, 5}, {10, 5}}, 1, {{10, 5}, {11, 5}, {12, 5}}, 3},
        {{{10, 5}, {11, 5}, {12, 5}}, 3, {{12, 5}, {11, 5}, {10, 5}}, 1},
        {{{4, 2}, {4, 3}, {4, 4}, {4, 5}}, 4, {{4, 5}, {4, 4}, {4, 3}, {4, 2}}, 2},
        {{{4, 5}, {4, 4}, {5, 4}, {5, 3}}, 2, {{5, 3}, {5, 4}, {4, 4}, {4, 5}}, 4},
        {{{7, 7}, {8, 7}, {8, 8}, {9, 8}, {9, 9}}, 3, {{9, 9}, {9, 8}, {8, 8}, {8, 7}, {7, 7}}, 2},
    };
    for (const auto& c : cases) {
        picture(std::vector<std::string>(12, std::string(14, '.')));
        put_snake(1, c.body);
        ::arena.DI[1] = c.di;
        ::arena.LI[1] = false;  // the picture shows the codes only
        const auto map_before = arena();
        TURN1(1);
        EXPECT_EQ(body_of(1), c.after);
        EXPECT_EQ(::arena.DI[1], c.di_after);
        EXPECT_EQ(::arena.NV[1], static_cast<int16_t>(c.body.size()));
        EXPECT_EQ(::arena.NI[1], static_cast<int16_t>(c.body.size()));
        EXPECT_EQ(arena(), map_before) << "no cell changes";
    }
}

TEST_F(ArenaTest, ReversalOfAShortSnakeTurnsItsDirectionRound) {
    const int16_t opposite[] = {0, 3, 4, 1, 2};
    for (int16_t ni : {0, 1})
        for (int16_t d = 1; d <= 4; ++d) {
            put_snake(1, {{5, 5}});
            ::arena.NI[1] = ni;
            ::arena.DI[1] = d;
            TURN1(1);
            EXPECT_EQ(::arena.DI[1], opposite[d]) << "length " << ni << " direction " << d;
        }
    // Growth owed: the second entry is stale; one on the head's own cell leaves the direction.
    put_snake(1, {{5, 5}});
    ::arena.NI[1] = 2;
    ::arena.PIX[1][2] = 5;
    ::arena.PIY[1][2] = 5;
    ::arena.DI[1] = 2;
    TURN1(1);
    EXPECT_EQ(::arena.DI[1], 2);
}

TEST_F(ArenaTest, ReversingTheOthersSparesTheEaterAndTheDead) {
    picture({
        "##########",
        "#11a.....#",
        "#22b.....#",
        "#33c.....#",
        "##########",
    });
    ::arena.LI[3] = false;
    TURNOVER(1);
    EXPECT_EQ(::arena.PIX[1][1], 3);
    EXPECT_EQ(::arena.DI[1], 1);
    EXPECT_EQ(::arena.PIX[2][1], 1);
    EXPECT_EQ(::arena.DI[2], 3);
    EXPECT_EQ(::arena.PIX[3][1], 3);
    EXPECT_EQ(::arena.DI[3], 1);
    // With the eater the only live snake nothing changes.
    ::arena.LI[2] = false;
    TURNOVER(1);
    EXPECT_EQ(::arena.PIX[2][1], 1);
    EXPECT_EQ(::arena.PIX[1][1], 3);
}

TEST_P(Reversal, AcrossAnOpenBorderTheReversedSnakeFacesItsOwnNeck) {
    // The body runs through the border: the new head's neck lies at the far edge of the field,
    // and the plain comparison of coordinates sends the head that way, into its own body.
    ::cfg.TWALLS = true;
    picture({
        "########",
        "#......#",
        "########",
    });
    const int left = base() + 1, right = base() + ::arena.HM - 2;
    put_snake(1, {{left + 1, base() + 1}, {left, base() + 1}, {right, base() + 1}});
    TURN1(1);
    EXPECT_EQ(::arena.PIX[1][1], right);
    EXPECT_EQ(::arena.DI[1], 1);
    MOV(1);
    EXPECT_EQ(::arena.NI[1], 2) << "held by its own segment";
    EXPECT_EQ(arena_faults(), "");
}

INSTANTIATE_TEST_SUITE_P(, Reversal, ::testing::Bool(), program_name);

}  // namespace
