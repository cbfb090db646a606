// The text screen in memory: the cursor, wrapping, scrolling and the changed cells.
#include <gtest/gtest.h>

#include <string>

#include "platform/textscreen.h"

namespace txt = plat::txt;

// Every test opens the screen anew, so none depends on the cursor, colour or text left by another.
class TextScreen : public ::testing::Test {
protected:
    void SetUp() override { txt::open(); }
};

TEST_F(TextScreen, OpensBlankWithColourSevenAndTheCursorHome) {
    EXPECT_EQ(txt::row_text(1), std::string(80, ' '));
    EXPECT_EQ(txt::textcolor(), 7);
    EXPECT_EQ(txt::wherex(), 1);
    EXPECT_EQ(txt::wherey(), 1);
}

TEST_F(TextScreen, ACharacterInColumn80MovesTheCursorToTheNextRow) {
    txt::gotoxy(80, 3);
    txt::textcolor(12);
    // The wrap comes with the character in column 80 itself, not with the next one written.
    txt::putch('a');
    EXPECT_EQ(txt::cell(80, 3), (txt::Cell{'a', 12}));
    EXPECT_EQ(txt::wherex(), 1);
    EXPECT_EQ(txt::wherey(), 4);
}

TEST_F(TextScreen, TheLastCellScrollsTheScreenUp) {
    txt::gotoxy(1, 1);
    txt::write("top");
    txt::gotoxy(1, 2);
    txt::write("second");
    txt::gotoxy(79, 50);
    // The y goes to column 79 and the z to column 80 of the bottom row. The z wraps past the last
    // row, so everything moves up: the pair ends in row 49, row 1 is lost and the cursor stays on
    // row 50.
    txt::write("yz");
    EXPECT_EQ(txt::row_text(1).substr(0, 6), "second");
    EXPECT_EQ(txt::row_text(49).substr(78), "yz");
    EXPECT_EQ(txt::row_text(50), std::string(80, ' '));
    EXPECT_EQ(txt::wherex(), 1);
    EXPECT_EQ(txt::wherey(), 50);
}

TEST_F(TextScreen, ANewLineOnTheBottomRowScrolls) {
    txt::gotoxy(1, 50);
    txt::write("last");
    txt::newline();
    EXPECT_EQ(txt::row_text(49).substr(0, 4), "last");
    EXPECT_EQ(txt::wherey(), 50);
    // Above the bottom row a new line only moves the cursor, back to column 1 and one row down.
    txt::gotoxy(5, 10);
    txt::newline();
    EXPECT_EQ(txt::wherex(), 1);
    EXPECT_EQ(txt::wherey(), 11);
}

TEST_F(TextScreen, APositionOffTheScreenLeavesTheCursorWhereItStood) {
    const int off[][2] = {{0, 5}, {81, 5}, {5, 0}, {5, 51}, {-1, -1}};
    for (const auto& p : off) {
        txt::gotoxy(7, 8);
        // The whole position is ignored, not clamped: (81, 5) doesn't even move the cursor to row
        // 5.
        txt::gotoxy(p[0], p[1]);
        EXPECT_EQ(txt::wherex(), 7) << p[0] << "," << p[1];
        EXPECT_EQ(txt::wherey(), 8) << p[0] << "," << p[1];
    }
}

TEST_F(TextScreen, OnlyCellsThatChangeAreMarked) {
    txt::clear_dirty();
    txt::gotoxy(3, 3);
    txt::putch(' ');  // a blank over a blank in the same colour
    EXPECT_FALSE(txt::any_dirty());
    txt::gotoxy(3, 3);
    txt::textcolor(4);
    // The colour is part of the cell, so a blank in colour 4 over one in colour 7 counts as a
    // change though it looks the same.
    txt::putch(' ');
    EXPECT_TRUE(txt::dirty(3, 3));
    EXPECT_FALSE(txt::dirty(4, 3));
    txt::clear_dirty();
    EXPECT_FALSE(txt::dirty(3, 3));
}

// The back end looks only at the changed cells of the changed rows.
TEST_F(TextScreen, EachRowKnowsItsChangedColumns) {
    txt::clear_dirty();
    uint64_t first64 = 0, rest = 0;
    EXPECT_FALSE(txt::dirty_columns(5, first64, rest));
    // Column c is bit c - 1 of first64 up to 64 and bit c - 65 of rest after that. These columns
    // test both edges of each mask: 64 is bit 63 of the first, 65 is bit 0 of the second and 80 is
    // its bit 15.
    const int cols[] = {1, 9, 64, 65, 80};
    for (int col : cols) {
        txt::gotoxy(col, 5);
        txt::putch('a');
    }
    txt::gotoxy(40, 7);
    txt::putch('b');
    ASSERT_TRUE(txt::dirty_columns(5, first64, rest));
    EXPECT_EQ(first64, (uint64_t{1} << 0) | (uint64_t{1} << 8) | (uint64_t{1} << 63));
    EXPECT_EQ(rest, (uint64_t{1} << 0) | (uint64_t{1} << 15));
    EXPECT_FALSE(txt::dirty_columns(6, first64, rest));
    ASSERT_TRUE(txt::dirty_columns(7, first64, rest));
    EXPECT_EQ(first64, uint64_t{1} << 39);
    EXPECT_EQ(rest, 0u);
    txt::clear_dirty();
    EXPECT_FALSE(txt::dirty_columns(5, first64, rest));
    EXPECT_FALSE(txt::dirty(9, 5));
    txt::mark_all_dirty();
    ASSERT_TRUE(txt::dirty_columns(50, first64, rest));
    EXPECT_EQ(first64, ~uint64_t{0});
    // The 80 columns leave 16 for the second mask, so its upper bits stay clear even when all
    // cells are marked.
    EXPECT_EQ(rest, 0xFFFFu);
    // Row 51 is off the screen and reports no change.
    EXPECT_FALSE(txt::dirty_columns(51, first64, rest));
}
