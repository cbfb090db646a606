// One move of a snake: advancing, growing, being held and shrinking, dying, and the drawing.
#include <algorithm>

#include "platform/saturate.h"
#include "tests/arena/arena_fixture.h"

namespace {

using Rows = std::vector<std::string>;

// Adds nothing to the fixture but a suite name. Tests under Movement run once, those under Moves
// once for each program.
class Movement : public ArenaTest {};
using Moves = BothPrograms;

// first is the snake moved first and 3 - first the other one. ni1 and ni2 are the nominal lengths
// NI after both moves, which may be ahead of the segments in the grid.
struct RaceCase {
    int first;
    bool kmode;
    Rows after;
    int ni1, ni2;
};

// Snake 1 heads right from (3,1) and snake 2 up from (4,2), so both want (4,1). The later one
// finds it taken, stays where it is and loses its tail segment, going from 3 to 2. In kill mode
// the snake it hit goes from 3 to 4.
TEST_F(Movement, TwoSnakesRacingForOneCellTheFirstMovedTakesIt) {
    const Rows start = {
        "########", "#11a...#", "#...b..#", "#...2..#", "#...2..#", "########",
    };
    const RaceCase cases[] = {
        {1, false, {"########", "#.11a..#", "#...b..#", "#...2..#", "#......#", "########"}, 3, 2},
        {1, true, {"########", "#.11a..#", "#...b..#", "#...2..#", "#......#", "########"}, 4, 2},
        {2, false, {"########", "#.1ab..#", "#...2..#", "#...2..#", "#......#", "########"}, 2, 3},
        {2, true, {"########", "#.1ab..#", "#...2..#", "#...2..#", "#......#", "########"}, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("snake " + std::to_string(c.first) + " first, kill mode " +
                     std::to_string(c.kmode));
        picture(start);
        ::cfg.KMODE = c.kmode;
        MOV(static_cast<int16_t>(c.first));
        MOV(static_cast<int16_t>(3 - c.first));
        // The winner shows three segments even in kill mode, where its NI is 4: the hit raises
        // only the nominal length, and no cell is added yet.
        EXPECT_EQ(arena(), c.after);
        EXPECT_EQ(::arena.NI[1], c.ni1);
        EXPECT_EQ(::arena.NI[2], c.ni2);
        // A snake that was held counts as moved too.
        EXPECT_TRUE(::arena.MOVED[1] && ::arena.MOVED[2]);
        EXPECT_EQ(arena_faults(false), "");
    }
    // The growth owed by the hit is paid at the winner's next advance.
    ::arena.DI[2] = 1;
    // This goes on from the last case, where snake 2 has its head at (4,1) and NI 4. Up is the
    // border, hence the turn to the right. The advance keeps the tail, and NV catches up with NI.
    MOV(2);
    EXPECT_EQ(::arena.NV[2], 4);
    EXPECT_EQ(::arena.NI[2], 4);
}

TEST_F(Movement, TheCellATailLeavesIsFreeOnlyIfThatSnakeMovedFirst) {
    const Rows start = {
        "########",
        "#1a22b.#",
        "########",
    };
    picture(start);
    // Snake 2 leaves column 3 before snake 1 looks at it, so snake 1 can follow right behind
    // without losing length.
    MOV(2);
    MOV(1);
    EXPECT_EQ(arena(), (Rows{"########", "#.1a22b#", "########"}));
    EXPECT_EQ(::arena.NI[1], 2);

    picture(start);
    // Now column 3 still holds snake 2's tail when snake 1 looks, so snake 1 shrinks from 2 to 1
    // although the cell is free by the end of the tick.
    MOV(1);
    MOV(2);
    EXPECT_EQ(arena(), (Rows{"########", "#.a.22b#", "########"}));
    EXPECT_EQ(::arena.NI[1], 1) << "held by the tail that had not left yet";
}

TEST_F(Movement, OwnTailBlocks) {
    picture({
        "######",
        "#....#",
        "#....#",
        "######",
    });
    // Cells are listed from head to tail. The head at (1,1) heads down into (1,2), its own tail.
    put_snake(1, {{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    ::arena.DI[1] = 2;
    // The target is tested before the tail is taken away. In the other order (1,2) would be free
    // and the snake could circle for ever at length 4. Here it is held and shrinks to 3.
    MOV(1);
    EXPECT_EQ(arena(), (Rows{"######", "#a1..#", "#.1..#", "######"}));
    EXPECT_EQ(::arena.NI[1], 3);
    EXPECT_EQ(::arena.NV[1], 3);
}

TEST_F(Movement, ALengthThreeSnakeAgainstAWallShrinksAndDies) {
    picture({
        "#######",
        "#.11a##",
        "#######",
    });
    paint_all(9);
    // One segment goes per blocked tick, from the tail end, so the head cell is the last to be
    // freed, on the tick that brings NI to 0.
    const int nis[] = {2, 1, 0};
    const Rows pictures[] = {{"#######", "#..1a##", "#######"},
                             {"#######", "#...a##", "#######"},
                             {"#######", "#....##", "#######"}};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE("blocked tick " + std::to_string(t + 1));
        MOV(1);
        EXPECT_EQ(::arena.NI[1], nis[t]);
        EXPECT_EQ(arena(), pictures[t]);
        EXPECT_EQ(arena_faults(false), "");
    }
    EXPECT_FALSE(::arena.LI[1]);
    // Death against a wall costs the snake itself a point, and it is counted as a death as well.
    EXPECT_EQ(::arena.FRAGI[1], -1);
    EXPECT_EQ(::arena.DEATHI[1], 1);
    EXPECT_EQ(::arena.COUNTER[1], 5);
    for (int x = 2; x <= 4; ++x) EXPECT_EQ(colour(x, 1), 0);
    // The score panel was drawn again: player 1's entry in its bright colour.
    bool panel = false;
    // One matching pixel in the bottom eleven rows of the screen is enough, so the test does not
    // depend on where in the panel the entry stands.
    for (int x = 0; x < 640; ++x)
        for (int y = plat::gfx::maxy() - 10; y <= plat::gfx::maxy(); ++y)
            panel = panel || plat::gfx::getpixel(x, y) == CI[1] + 8;
    EXPECT_TRUE(panel);
}

TEST_F(Movement, DeathAgainstAnotherSnakeScoresForIt) {
    picture({
        "#######",
        "#22b1.#",
        "#...a.#",
        "#######",
    });
    // Only snake 2 is moved, so snake 1 stays in its way at (4,1) and each call takes one of its
    // three segments.
    for (int t = 0; t < 3; ++t) MOV(2);
    EXPECT_FALSE(::arena.LI[2]);
    EXPECT_EQ(::arena.FRAGI[1], 1);
    // Dying against another snake costs no point, unlike dying against a wall: the only change in
    // score is the point for the snake that was hit.
    EXPECT_EQ(::arena.FRAGI[2], 0);
    EXPECT_EQ(::arena.DEATHI[2], 1);
    EXPECT_EQ(::arena.DEATHI[1], 0);
    EXPECT_EQ(arena(), (Rows{"#######", "#...1.#", "#...a.#", "#######"}));
}

TEST_P(Moves, DeathAgainstItselfScoresForItself) {
    // On a field one column wide the open border leads a snake heading right onto its own head.
    picture({
        "###",
        "#a#",
        "#1#",
        "#1#",
        "###",
    });
    ::cfg.TWALLS = true;
    ::arena.DI[1] = 1;
    for (int t = 0; t < 3; ++t) MOV(1);
    EXPECT_FALSE(::arena.LI[1]);
    // The point goes to the owner of the cell that was hit, even when that is the dying snake, so
    // the score rises to 1 and does not drop to -1 as at a wall.
    EXPECT_EQ(::arena.FRAGI[1], 1);
    EXPECT_EQ(::arena.DEATHI[1], 1);
    EXPECT_EQ(arena_faults(), "");
}

// A step from (x, y) in direction d has to give (ex, ey). Directions 1 to 4 are right, down, left
// and up; 0 and 5 leave the cell as it is.
struct StepCase {
    bool txt, twalls;
    int x, y, d, ex, ey;
};

// With the border open a step skips the border cell: from column 8 of coilgfx right goes to column
// 1, not to 9 or 0. With it closed the step gives the border cell itself, column 9, and it is left
// to the caller to find the wall there.
TEST_F(Movement, StepAndWrapAroundTheBorder) {
    // A 10 x 8 arena: coilgfx cells 0..9 x 0..7, coiltxt 1..10 x 1..8.
    const StepCase cases[] = {
        {false, true, 8, 3, 1, 1, 3}, {false, true, 1, 3, 3, 8, 3},  {false, true, 4, 6, 2, 4, 1},
        {false, true, 4, 1, 4, 4, 6}, {false, false, 8, 3, 1, 9, 3}, {false, false, 4, 1, 4, 4, 0},
        {true, true, 9, 3, 1, 2, 3},  {true, true, 2, 3, 3, 9, 3},   {true, true, 4, 7, 2, 4, 2},
        {true, true, 4, 2, 4, 4, 7},  {true, false, 9, 3, 1, 10, 3}, {true, false, 2, 3, 3, 1, 3},
        {false, true, 4, 4, 0, 4, 4}, {true, true, 4, 4, 5, 4, 4},
    };
    ::arena.HM = 10;
    ::arena.VM = 8;
    for (const auto& c : cases) {
        // The program decides where the inner cells lie: columns 1 to 8 for coilgfx but 2 to 9 for
        // coiltxt, so the same step right wraps from 8 to 1 or from 9 to 2.
        text_build = c.txt;
        ::cfg.TWALLS = c.twalls;
        // No case expects -1, so a direction that moves nowhere must still write both results.
        int16_t x = -1, y = -1;
        ADDON(x, y, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y),
              static_cast<int16_t>(c.d));
        EXPECT_EQ(x, c.ex) << c.txt << c.twalls << " from " << c.x << "," << c.y << " dir " << c.d;
        EXPECT_EQ(y, c.ey) << c.txt << c.twalls << " from " << c.x << "," << c.y << " dir " << c.d;
    }
}

TEST_P(Moves, WrapsIntoTheFarEdgeOrIsHeldByItsOccupant) {
    ::cfg.TWALLS = true;
    picture({
        "##########",
        "#....11a.#",
        "##########",
    });
    // The first move reaches the last inner column, the second comes in at the far side. The body
    // is then split across the border but still counts as one snake of three.
    MOV(1);
    MOV(1);
    EXPECT_EQ(arena(), (Rows{"##########", "#a.....11#", "##########"}));
    picture({
        "##########",
        "#b...11a.#",
        "#2.......#",
        "##########",
    });
    MOV(1);
    MOV(1);
    // The cell beyond the border is tested like any other: snake 2's head is there, so snake 1
    // stays in the last column and drops from 3 to 2.
    EXPECT_EQ(::arena.NI[1], 2) << "held by snake 2 across the border";
    EXPECT_EQ(arena(), (Rows{"##########", "#b.....1a#", "#2.......#", "##########"}));
    EXPECT_EQ(arena_faults(), "");
}

TEST_F(Movement, ImmunityKeepsLengthAndGivesNoGrowthInKillMode) {
    struct Case {
        bool kmode, immune;
        int ni1, ni2;
    };
    const Case cases[] = {
        {false, false, 3, 1}, {true, false, 5, 1}, {false, true, 3, 3}, {true, true, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("kill mode " + std::to_string(c.kmode) + ", immune " +
                     std::to_string(c.immune));
        picture({
            "#######",
            "#22b1.#",
            "#...1.#",
            "#...a.#",
            "#######",
        });
        ::cfg.KMODE = c.kmode;
        ::arena.IMI[2] = c.immune;
        ::arena.IMC[2] = c.immune ? 10 : 0;
        // Two hits take snake 2 from 3 to 1, short of death, and in kill mode bring snake 1 from 3
        // to 5. If snake 2 is immune, neither length changes in either mode.
        MOV(2);
        MOV(2);
        EXPECT_EQ(::arena.NI[1], c.ni1);
        EXPECT_EQ(::arena.NI[2], c.ni2);
        EXPECT_TRUE(::arena.LI[2]);
        EXPECT_FALSE(::disp.III);
    }
}

TEST_F(Movement, AnImmuneSnakeIsOutlinedUntilItsLastImmuneTick) {
    picture({
        "##########",
        "#11a.....#",
        "##########",
    });
    ::arena.IMI[1] = true;
    ::arena.IMC[1] = 5;
    MOV(1);
    EXPECT_TRUE(outlined(4, 1));
    EXPECT_TRUE(outlined(3, 1));
    EXPECT_EQ(colour(4, 1), CI[1]);
    EXPECT_FALSE(::disp.III);
    ::arena.IMC[1] = 1;
    MOV(1);
    // On the last immune tick the whole body has to be drawn again. Drawing only the new head
    // would leave the outlines of the move before on columns 3 and 4.
    for (int x = 3; x <= 5; ++x) EXPECT_FALSE(outlined(x, 1)) << "column " << x;
    EXPECT_EQ(colour(5, 1), CI[1]);
    EXPECT_EQ(colour(4, 1), CI[1]);
}

TEST_F(Movement, EatingWhileBlockedKeepsTheLength) {
    picture({
        "#######",
        "#.11a##",
        "#######",
    });
    ::arena.PRII[1] = true;
    paint_all(9);
    MOV(1);
    EXPECT_FALSE(::arena.PRII[1]);
    // The segment gained by eating and the one lost to the wall leave the length at 3. The flag is
    // used up all the same, so the food cannot count again on the next move.
    EXPECT_EQ(::arena.NI[1], 3);
    EXPECT_EQ(::arena.NV[1], 3);
    EXPECT_EQ(arena(), (Rows{"#######", "#.11a##", "#######"}));
    for (int x = 2; x <= 4; ++x) EXPECT_EQ(colour(x, 1), CI[1]) << "the eater is drawn again";
}

TEST_F(Movement, EatingGrowsByOneAndGivesTheEffects) {
    picture({
        "##########",
        "#11a.....#",
        "##########",
    });
    ::arena.PRII[1] = true;
    ::food.IMM = ::food.DHH = true;
    ::cfg.IMMC = 30;
    ::cfg.DHHC = 40;
    MOV(1);
    EXPECT_EQ(::arena.NV[1], 4);
    EXPECT_EQ(::arena.NI[1], 4);
    EXPECT_TRUE(::arena.IMI[1]);
    // Both counters still hold their full settings after the eater's own move: the call that gives
    // an effect does not count it down.
    EXPECT_EQ(::arena.IMC[1], 30);
    EXPECT_TRUE(::arena.DHEAD[1]);
    EXPECT_EQ(::arena.DHC[1], 40);
    EXPECT_EQ(arena(), (Rows{"##########", "#111a....#", "##########"}));
}

TEST_F(Movement, ReversalFoodTurnsTheOtherLiveSnakesInTheEatersCall) {
    picture({
        "##########",
        "#11a.....#",
        "#22b.....#",
        "#33c.....#",
        "#44d.....#",
        "##########",
    });
    ::arena.LI[4] = false;
    ::arena.PRII[1] = true;
    ::food.BAD = true;
    // Only snake 1 moves. Snakes 2 and 3 keep their cells, but head and tail change places and
    // direction 1 becomes 3, so their next move leads away from the old head.
    MOV(1);
    EXPECT_EQ(arena(), (Rows{
                           "##########",
                           "#111a....#",
                           "#b22.....#",
                           "#c33.....#",
                           "#444.....#",
                           "##########",
                       }));
    EXPECT_EQ(::arena.DI[1], 1);
    EXPECT_EQ(::arena.DI[2], 3);
    EXPECT_EQ(::arena.DI[3], 3);
    EXPECT_EQ(::arena.DI[4], 1) << "a dead snake is left alone";
    EXPECT_EQ(::arena.PIX[4][1], 3);
}

TEST_F(Movement, TailEraseNeedsItsCellTheLengthAndNotTheHead) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing and change only
        // globals.
        void (*prepare)();
        bool erased;
    };
    const Case cases[] = {
        {"plain advance", [] {}, true},
        {"growth owed", [] { ::arena.NI[1] = 4; }, false},
        {"tail cell no longer the snake's", [] { ::arena.MAP[1][1] = 5; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        picture({
            "##########",
            "#11a.....#",
            "##########",
        });
        // This has to follow picture(), which sets the snake up afresh and would undo the change.
        c.prepare();
        const uint8_t before = ::arena.MAP[1][1];
        paint_all(9);
        MOV(1);
        // The advance adds a segment and erasing the tail takes one off: 3 to 4 and back to 3.
        // Where the erase is left out, NV stays at 4.
        EXPECT_EQ(::arena.NV[1], c.erased ? 3 : 4);
        EXPECT_EQ(::arena.MAP[1][1], c.erased ? 0 : before);
        EXPECT_EQ(colour(1, 1), c.erased ? 0 : 9);
    }
    // A tail entry that names the head's own cell is kept while the snake is longer than 2.
    for (int16_t ni : {3, 2}) {
        picture({
            "##########",
            "#11a.....#",
            "##########",
        });
        ::arena.NI[1] = ni;
        ::arena.NV[1] = ni;
        ::arena.PIX[1][ni] = 4;  // becomes entry ni + 1 after the shift: the new head
        MOV(1);
        EXPECT_EQ(::arena.MAP[4][1], ni > 2 ? 1 : 0) << "length " << ni;
    }
}

TEST_F(Movement, ADoubleHeadShowsTheHeadColourAtBothEnds) {
    ::cfg.HL = true;
    for (bool dhead : {false, true}) {
        SCOPED_TRACE(dhead ? "double head" : "one head");
        picture({
            "##########",
            "#111a....#",
            "##########",
        });
        ::arena.HCI[1] = CI[1] + 8;
        ::arena.DHEAD[1] = dhead;
        paint_all(9);
        MOV(1);
        // The snake now lies on columns 5 to 2. A move paints only what changes: the new head, the
        // old head in the body colour, the new tail if it is a second head, and the cell left
        // behind. Column 3 therefore keeps its 9.
        EXPECT_EQ(colour(5, 1), ::arena.HCI[1]);
        EXPECT_EQ(colour(4, 1), CI[1]);
        EXPECT_EQ(colour(3, 1), 9);
        EXPECT_EQ(colour(2, 1), dhead ? ::arena.HCI[1] : 9);
        EXPECT_EQ(colour(1, 1), 0);
    }
}

TEST_F(Movement, ALengthOneSnakeIsDrawnInTheHeadColourOnly) {
    picture({
        "######",
        "#a...#",
        "######",
    });
    ::arena.HCI[1] = CI[1] + 8;
    paint_all(9);
    MOV(1);
    EXPECT_EQ(colour(2, 1), ::arena.HCI[1]);
    // The old head cell is also the cell the tail leaves. Painting it in the body colour after the
    // erase would leave a stray segment on the screen.
    EXPECT_EQ(colour(1, 1), 0);
}

TEST_F(Movement, GrowthStopsAtFiveHundredAndTenSegments) {
    std::vector<std::string> rows(58, "#" + std::string(78, '.') + "#");
    rows.front() = rows.back() = std::string(80, '#');
    picture(rows);
    // 510 cells winding over rows 10..18 from the tail at (11, 10); the head ends at (40, 18),
    // heading right into the open.
    std::vector<std::pair<int, int>> body;
    // Even rows run from column 11 to 70 and odd rows back, so each row starts right below the end
    // of the one before. Eight full rows of 60 and 30 cells of row 18 make 510.
    for (int y = 10; static_cast<int>(body.size()) < MAXLEN; ++y)
        for (int i = 0; i < 60 && static_cast<int>(body.size()) < MAXLEN; ++i)
            body.push_back({y % 2 ? 70 - i : 11 + i, y});
    // The cells were collected from the tail, while put_snake takes the head first.
    std::reverse(body.begin(), body.end());
    put_snake(1, body);
    // Snake 2, immune, keeps running into it in kill mode.
    put_snake(2, {{20, 19}, {20, 20}});
    ::arena.IMI[2] = true;
    ::cfg.KMODE = true;
    ::arena.PIX[2][0] = ::arena.PIY[2][0] = 77;  // right behind snake 1's body list
    for (int t = 0; t < 20; ++t) {
        ::arena.PRII[1] = true;
        // The snake eats on every tick, which without the limit would bring it to 530. At the
        // limit it still advances, but its tail moves up each time.
        MOV(1);
        MOV(2);
        ASSERT_EQ(::arena.NI[1], MAXLEN);
        ASSERT_EQ(::arena.NV[1], MAXLEN);
        ASSERT_EQ(arena_faults(), "") << "tick " << t;
    }
    // Twenty free moves to the right from column 40.
    EXPECT_EQ(::arena.PIX[1][1], 60);
    // Each advance shifts the body entries up by one. Shifting the last entry as well would
    // overwrite the 77.
    EXPECT_EQ(::arena.PIX[2][0], 77) << "nothing is written past the body list";
    EXPECT_EQ(::arena.PIY[2][0], 77);
}

// Both ends of the 16-bit range hold instead of wrapping round to the opposite sign. 32766 plus 1
// must still reach the limit, so the stop does not come one too early.
TEST(SaturatingAdd, CountersStopAtTheirLimits) {
    EXPECT_EQ(sat_add(32767, 1), 32767);
    EXPECT_EQ(sat_add(-32768, -1), -32768);
    EXPECT_EQ(sat_add(-5, 1), -4);
    EXPECT_EQ(sat_add(32766, 1), 32767);
}

INSTANTIATE_TEST_SUITE_P(, Moves, ::testing::Bool(), program_name);

}  // namespace
