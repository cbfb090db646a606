// The graphics screen in memory: lines and their dash pattern, text, clipping, changed areas.
#include <gtest/gtest.h>

#include "platform/graph.h"
#include "tests/gfx/gfx_fixture.h"

namespace g = plat::gfx;

namespace {

// A dashed line sets pixel k (counted from its first end) when the pattern has bit 15 - k % 16.
bool dash_on(int k) { return (0xF8F8 >> (15 - k % 16)) & 1; }

using GraphTest = GfxTest;

// The four lines share no pixel and lie inside the bar, so a gap must still show the bar's colour
// 4. The pattern gives five pixels on and three off: k = 0 to 4 are set, 5 to 7 are not.
TEST_F(GraphTest, DashedLinesFollowThePatternFromTheirFirstEndAndLeaveTheGapsAlone) {
    struct Case {
        int x1, y1, x2, y2;
        int dx, dy;  // step from the first end
    } cases[] = {
        {10, 5, 50, 5, 1, 0},   // left to right
        {50, 7, 10, 7, -1, 0},  // right to left: the pattern starts at x = 50
        {3, 10, 3, 60, 0, 1},   // down
        {5, 60, 5, 10, 0, -1},  // up
    };
    g::setfillcolor(4);
    g::bar(0, 0, 100, 100);
    g::setcolor(7);
    g::setdashed(true);
    for (const Case& c : cases) g::line(c.x1, c.y1, c.x2, c.y2);
    for (const Case& c : cases) {
        // Both ends belong to the line, so x from 10 to 50 makes 41 pixels.
        int n = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(g::getpixel(c.x1 + k * c.dx, c.y1 + k * c.dy), dash_on(k) ? 7 : 4)
                << "line from (" << c.x1 << ", " << c.y1 << "), pixel " << k;
    }
    // Colour 7 is still set; pixels 5 to 7 would stay 4 if the dashes were still on.
    g::setdashed(false);
    g::line(0, 90, 20, 90);
    for (int x = 0; x <= 20; ++x) EXPECT_EQ(g::getpixel(x, 90), 7);
}

TEST_F(GraphTest, TextSetsOnlyTheGlyphPixelsInTheDrawingColour) {
    // The letter A of the font.
    const uint8_t A[8] = {0x38, 0x6c, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6, 0x00};
    // A background other than black shows that the zero bits of the glyph are left alone and not
    // painted black.
    g::setfillcolor(1);
    g::bar(0, 0, 30, 30);
    g::setcolor(14);
    g::outtextxy(10, 12, "A");
    for (int r = 0; r < 8; ++r)
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(g::getpixel(10 + b, 12 + r), (A[r] >> (7 - b)) & 1 ? 14 : 1) << r << "," << b;
    // The set bits of each glyph row, top to bottom; the eighth row is empty.
    EXPECT_EQ(count(14), 3 + 4 + 4 + 7 + 4 + 4 + 4);
}

TEST_F(GraphTest, DrawingOffTheEdgesIsClipped) {
    g::setfillcolor(2);
    g::bar(-5, -5, 2, 1);
    g::bar(638, 478, 700, 900);
    g::bar(700, 10, 800, 20);
    // Columns 0 to 2 by rows 0 to 1 remain of the first bar and 2 x 2 pixels of the second; the
    // third is wholly off the screen.
    EXPECT_EQ(count(2), 3 * 2 + 2 * 2);
    EXPECT_EQ(bounds(2).x1, 0);

    g::setcolor(9);
    g::line(-10, 300, 10, 300);
    g::line(630, -50, 630, 5);
    // x from 0 to 10 leaves 11 pixels of the first line, y from 0 to 5 leaves 6 of the second.
    EXPECT_EQ(count(9), 11 + 6);

    // Text half off each corner keeps the part that is on the screen.
    g::setcolor(12);
    g::outtextxy(-4, -3, "A");
    g::outtextxy(636, 476, "A");
    const uint8_t* a = g::glyph('A');
    for (int r = 0; r < 8; ++r)
        for (int b = 0; b < 8; ++b) {
            bool on = (a[r] >> (7 - b)) & 1;
            int x = -4 + b, y = -3 + r;
            if (x >= 0 && y >= 0) {
                EXPECT_EQ(g::getpixel(x, y) == 12, on);
            }
            x = 636 + b, y = 476 + r;
            if (x < 640 && y < 480) {
                EXPECT_EQ(g::getpixel(x, y) == 12, on);
            }
        }
    EXPECT_EQ(g::getpixel(700, 10), 0);
    g::putpixel(-1, 5, 3);
    // In a screen stored row by row, x = 640 without a range check would land on the first pixel
    // of the next row; the count would show it.
    g::putpixel(640, 5, 3);
    EXPECT_EQ(count(3), 0);
    EXPECT_EQ(g::getpixel(-1, -1), 0);
}

TEST_F(GraphTest, ChangedAreasAreKeptApartUpToTheLimitAndThenMerged) {
    std::vector<g::Rect> rects;
    bool all = false;
    // Taking the areas also resets them: this call uses up the mode set in SetUp, and the next
    // finds nothing.
    g::take_dirty(rects, all);
    EXPECT_TRUE(all) << "a new mode is sent whole";
    g::take_dirty(rects, all);
    EXPECT_FALSE(all);
    EXPECT_TRUE(rects.empty());
    EXPECT_FALSE(g::any_dirty());

    // An outlined cell is one area.
    ::cfg.ES = 8;
    ::disp.III = true;
    fill_color(5);
    SQUARE(3, 4);
    g::take_dirty(rects, all);
    // Fill and outline cover the same square, from 3 * 8 + 1 = 25 to 31 across and 33 to 39 down.
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x1, 25);
    EXPECT_EQ(rects[0].y1, 33);
    EXPECT_EQ(rects[0].x2, 31);
    EXPECT_EQ(rects[0].y2, 39);

    // Every second pixel is skipped so that no two areas touch, which fills the list exactly to
    // its limit.
    for (int i = 0; i < static_cast<int>(g::MAX_DIRTY); ++i) g::putpixel(2 * i, 7, 1);
    g::take_dirty(rects, all);
    EXPECT_EQ(rects.size(), g::MAX_DIRTY);
    // One pixel more than the limit, each two to the right and one down, collapses the list into
    // the one rectangle around them all.
    for (int i = 0; i <= static_cast<int>(g::MAX_DIRTY); ++i) g::putpixel(2 * i, 7 + i, 1);
    g::take_dirty(rects, all);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].x1, 0);
    EXPECT_EQ(rects[0].y1, 7);
    EXPECT_EQ(rects[0].x2, 2 * static_cast<int>(g::MAX_DIRTY));
    EXPECT_EQ(rects[0].y2, 7 + static_cast<int>(g::MAX_DIRTY));

    CLR(0);
    g::take_dirty(rects, all);
    EXPECT_TRUE(all);
    // A full clear is reported by the flag alone, with no rectangles beside it.
    EXPECT_TRUE(rects.empty());
}

}  // namespace
