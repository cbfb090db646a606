// The coilgfx drawing layer: modes, cells, clearing, the open-border frame, the prompt eraser.
#include <gtest/gtest.h>

#include "arena/arena.h"
#include "platform/graph.h"
#include "tests/gfx/gfx_fixture.h"

namespace g = plat::gfx;

namespace {

using DisplayTest = GfxTest;

TEST_F(DisplayTest, ModeFollowsTheResolutionCode) {
    struct Case {
        int16_t code, maxx, maxy;
    } cases[] = {{1, 639, 479},   {2, 799, 599}, {3, 1023, 767},
                 {4, 1279, 1023}, {0, 639, 479}, {5, 639, 479}};
    // Codes 0 and 5 lie outside 1 to 4 and must give the same 640 x 480 screen as code 1.
    for (const Case& c : cases) {
        ::cfg.RESCODE = c.code;
        // SetUp has already opened the screen in mode 1, so each pass also checks that a second
        // call switches the mode and leaves a black screen with white as the drawing colour.
        GRAPH_INIT();
        EXPECT_EQ(max_x(), c.maxx) << c.code;
        EXPECT_EQ(max_y(), c.maxy) << c.code;
        EXPECT_EQ(g::getcolor(), 15);
        EXPECT_EQ(count(0), (c.maxx + 1) * (c.maxy + 1));
    }
}

TEST_F(DisplayTest, SquarePaintsTheCellWithoutItsTopRowAndLeftColumn) {
    // A cell covers es pixels from x * es. With es 19, cell (2, 1) spans columns 38 to 56 and rows
    // 19 to 37, and without its first column and row (39, 20) - (56, 37) is left.
    struct Case {
        int16_t es, x, y;
        g::Rect painted;
    } cases[] = {
        {8, 79, 57, {633, 457, 639, 463}},
        {8, 0, 0, {1, 1, 7, 7}},
        {19, 2, 1, {39, 20, 56, 37}},
    };
    for (const Case& c : cases) {
        CLR(0);
        ::cfg.ES = c.es;
        // Must follow CLR, which leaves the fill colour at 0.
        fill_color(6);
        SQUARE(c.x, c.y);
        g::Rect r = bounds(6);
        EXPECT_EQ(r.x1, c.painted.x1);
        EXPECT_EQ(r.y1, c.painted.y1);
        EXPECT_EQ(r.x2, c.painted.x2);
        EXPECT_EQ(r.y2, c.painted.y2);
        // bounds gives only the extremes; a count equal to the area shows that the rectangle has
        // no holes.
        EXPECT_EQ(count(6), (r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1));
    }
}

TEST_F(DisplayTest, OutlinedCellKeepsItsFillInsideAndErasingLeavesNothing) {
    ::cfg.ES = 8;
    fill_color(5);
    draw_color(15);
    ::disp.III = true;
    SQUARE(10, 20);  // inner square (81, 161) - (87, 167)
    for (int y = 161; y <= 167; ++y)
        for (int x = 81; x <= 87; ++x) {
            bool edge = x == 81 || x == 87 || y == 161 || y == 167;
            EXPECT_EQ(g::getpixel(x, y), edge ? 15 : 5) << x << "," << y;
        }
    // The inner square has 7 x 7 = 49 pixels: 24 on its edge and 5 x 5 = 25 inside.
    EXPECT_EQ(count(15), 24);
    EXPECT_EQ(count(5), 25);
    fill_color(0);
    ::disp.III = false;
    SQUARE(10, 20);
    EXPECT_EQ(count(0), 640 * 480);
}

// The mark of an immune cell is the screen's own: white whatever colour lines were left in,
// and no mark at all on a cell that is erased to black.
TEST_F(DisplayTest, AnImmuneCellIsOutlinedInWhiteAndAnErasedOneIsPlainBlack) {
    ::cfg.ES = 8;
    ::disp.III = true;
    for (int16_t lines : {0, 7, 12}) {
        SCOPED_TRACE("lines in colour " + std::to_string(lines));
        draw_color(lines);
        fill_color(5);
        SQUARE(10, 20);
        EXPECT_EQ(count(15), 24);
        EXPECT_EQ(count(5), 25);
        // III stays true here, so it is the black fill alone that must suppress the outline. The
        // black screen also lets the next pass count from zero.
        fill_color(0);
        SQUARE(10, 20);
        EXPECT_EQ(count(0), 640 * 480);
    }
}

TEST_F(DisplayTest, ClearShowsThePromptOnlyWhenAsked) {
    for (uint8_t t : {0, 1}) {
        fill_color(3);
        // A screen full of colour 3 makes any pixel that CLR misses show up in the comparison.
        g::bar(0, 0, 639, 479);
        ::disp.X = 300;
        ::disp.Y = 300;
        CLR(t);
        EXPECT_EQ(::disp.X, 8);
        EXPECT_EQ(::disp.Y, 10);
        EXPECT_EQ(g::getfillcolor(), 0);
        // Copied before drawn() runs, since that paints the expected picture over the same screen.
        std::vector<uint8_t> got = screen();
        std::vector<Text> want;
        if (t == 1) want.push_back({8, 460, 15, ">"});
        EXPECT_EQ(got, drawn(want)) << "CLR(" << int(t) << ")";
    }
}

TEST_F(DisplayTest, CursorPositions) {
    // A text column is 8 pixels wide and a row 10 high: 3 * 8 = 24 and 46 * 10 = 460.
    INT1(3, 46);
    EXPECT_EQ(::disp.X, 24);
    EXPECT_EQ(::disp.Y, 460);
    INT();
    EXPECT_EQ(::disp.X, 8);
    EXPECT_EQ(::disp.Y, 10);
    gotoxy(5, 2);
    EXPECT_EQ(::disp.X, 40);
    EXPECT_EQ(::disp.Y, 20);
}

TEST_F(DisplayTest, FrameIsADashedGreyOutlineOverAnUndrawnRingOfWalls) {
    ::cfg.ES = 8;
    ::arena.HM = 80;
    ::arena.VM = 58;
    // The last cell is (79, 57), whose corner at 8 pixels a cell is (632, 456). The dash pattern
    // reads from its highest bit: five pixels on, three off.
    FRAME(0, 0, ::arena.HM - 1, ::arena.VM - 1);
    // The outline runs from (8, 8) to (632, 456), each side with the dash pattern from its start.
    auto on = [](int k) { return (0xF8F8 >> (15 - k % 16)) & 1; };
    // The top side; its last pixel is also the first of the right side.
    for (int k = 0; k <= 624; ++k) EXPECT_EQ(g::getpixel(8 + k, 8) == 7, on(k) || k == 624) << k;
    EXPECT_EQ(bounds(7).x1, 8);
    EXPECT_EQ(bounds(7).y1, 8);
    EXPECT_EQ(bounds(7).x2, 632);
    EXPECT_EQ(bounds(7).y2, 456);
    // No third colour on the screen means that the walls checked below were stored in MAP without
    // being painted.
    EXPECT_EQ(count(7) + count(0), 640 * 480);
    EXPECT_FALSE(g::dashed());
    for (int x = 0; x < ::arena.HM; ++x)
        for (int y = 0; y < ::arena.VM; ++y) {
            bool ring = x == 0 || y == 0 || x == ::arena.HM - 1 || y == ::arena.VM - 1;
            ASSERT_EQ(::arena.MAP[x][y], ring ? 5 : 0) << x << "," << y;
        }
}

TEST_F(DisplayTest, ErasePromptBlanksFromTheCursorToColumn370AndTwoLinesDown) {
    ::cfg.RESCODE = 2;
    // The erased area reaches row 480, one below the last row of the 640 x 480 screen, so the test
    // needs a taller mode.
    GRAPH_INIT();
    fill_color(12);
    g::bar(0, 0, 799, 599);
    INT1(3, 46);
    erase_prompt();
    g::Rect r = bounds(0);
    EXPECT_EQ(r.x1, 24);
    EXPECT_EQ(r.y1, 460);
    EXPECT_EQ(r.x2, 370);
    EXPECT_EQ(r.y2, 480);
    // Both ends count: 347 columns by 21 rows, 7287 pixels.
    EXPECT_EQ(count(0), (370 - 24 + 1) * 21);
}

}  // namespace
