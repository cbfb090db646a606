// The drawing layer of coiltxt on the in-memory text screen.
#include <gtest/gtest.h>

#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "game/prompts.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/fake/fake.h"
#include "platform/keyboard.h"
#include "platform/textscreen.h"
#include "tests/support/game_fixture.h"

namespace txt = plat::txt;

namespace {

// Each test starts from a reset state on the fake back end. That back end is installed before
// GRAPH_INIT and removed after graph_done, so it is in place whenever the drawing layer opens or
// closes.
class TextDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::fake::install();
        GRAPH_INIT();
    }
    void TearDown() override {
        graph_done();
        plat::fake::uninstall();
    }
};

// Builds the expected bytes of a frame row: n middle characters between two ends, n + 2 in all, so
// 78 fills the 80 columns and 0 leaves just the ends.
std::string chars(uint8_t first, int n, uint8_t middle, uint8_t last) {
    return static_cast<char>(first) + std::string(n, static_cast<char>(middle)) +
           static_cast<char>(last);
}

TEST_F(TextDisplay, FrameMarksItsCellsAsWallAndDrawsLines) {
    ::arena.MAP[2][2] = 3;
    FRAME(1, 1, 80, 49);
    for (auto [x, y] : {std::pair{1, 1}, {80, 1}, {1, 49}, {80, 49}, {40, 1}, {1, 25}})
        EXPECT_EQ(::arena.MAP[x][y], 5) << x << "," << y;
    // The 3 put inside the frame beforehand must survive, as FRAME marks its edge and not what it
    // encloses.
    EXPECT_EQ(::arena.MAP[2][2], 3);
    EXPECT_EQ(txt::row_text(1), chars(218, 78, 196, 191));
    EXPECT_EQ(txt::row_text(49), chars(192, 78, 196, 217));
    EXPECT_EQ(txt::row_text(25), chars(179, 78, ' ', 179));
    EXPECT_EQ(txt::row_text(50), std::string(80, ' '));
    EXPECT_EQ(txt::cell(80, 30).color, 8);
    EXPECT_EQ(txt::textcolor(), 8);
}

TEST_F(TextDisplay, ANarrowFrameHasOnlyCornersOnItsHorizontalEdges) {
    FRAME(10, 5, 11, 8);
    // Columns count from 1 but string positions from 0, so position 8 is column 9: the four
    // characters are the two corners and the blank on either side.
    EXPECT_EQ(txt::row_text(5).substr(8, 4), " " + chars(218, 0, 0, 191) + " ");
    EXPECT_EQ(txt::row_text(8).substr(9, 2), chars(192, 0, 0, 217));
    EXPECT_EQ(txt::row_text(6).substr(9, 2), chars(179, 0, 0, 179));
    for (int x = 10; x <= 11; ++x)
        for (int y = 5; y <= 8; ++y) EXPECT_EQ(::arena.MAP[x][y], 5) << x << "," << y;
}

TEST_F(TextDisplay, SquarePaintsABlockInTheTextColour) {
    fill_color(2);
    SQUARE(10, 5);
    EXPECT_EQ(txt::cell(10, 5), (txt::Cell{219, 2}));
    fill_color(0);
    SQUARE(10, 5);
    EXPECT_EQ(txt::cell(10, 5), (txt::Cell{219, 0}));  // black on black: empty to the eye
    ::disp.III = true;
    // With III set the cell holds 177 instead of 219, and its colour is the 5 given here, not the
    // 0 left by fill_color.
    draw_color(5);
    SQUARE(11, 5);
    EXPECT_EQ(txt::cell(11, 5), (txt::Cell{177, 5}));
}

TEST_F(TextDisplay, ClearWithPromptLeavesTheCursorAfterIt) {
    SQUARE(10, 5);
    CLR(1);
    EXPECT_EQ(txt::row_text(1), ">" + std::string(79, ' '));
    EXPECT_EQ(txt::row_text(5), std::string(80, ' '));
    EXPECT_EQ(txt::wherex(), 2);
    EXPECT_EQ(txt::wherey(), 1);
    CLR(0);
    EXPECT_EQ(txt::row_text(1), std::string(80, ' '));
}

TEST_F(TextDisplay, WriteLineLeavesColourTwoForWhatFollows) {
    draw_color(15);
    WRT("a");
    WRTLN("bc");
    WRT("d");
    EXPECT_EQ(txt::cell(1, 1), (txt::Cell{'a', 15}));
    // The b already has colour 2, so WRTLN changes the colour before it writes its own text, not
    // after.
    EXPECT_EQ(txt::cell(2, 1), (txt::Cell{'b', 2}));
    EXPECT_EQ(txt::cell(1, 2), (txt::Cell{'d', 2}));
}

TEST_F(TextDisplay, TheScorePanelIsTheRowBelowTheArena) {
    const struct {
        int16_t nump, f1, d1, f2, d2;
        std::string text;
    } cases[] = {
        {2, 3, 1, 0, 2, "p1: 3/1; p2: 0/2; "},
        {1, -4, 7, 9, 9, "p1: -4/7; "},
    };
    for (const auto& k : cases) {
        ::arena.VM = 49;
        ::cfg.NUMP = k.nump;
        ::arena.FRAGI[1] = k.f1;
        ::arena.DEATHI[1] = k.d1;
        ::arena.FRAGI[2] = k.f2;
        ::arena.DEATHI[2] = k.d2;
        ::arena.HCI[1] = 13;
        ::arena.HCI[2] = 10;
        txt::gotoxy(1, 50);
        WRT(std::string(79, 'x'));  // an older, longer row
        PDATA();
        const std::string row = txt::row_text(50);
        const std::size_t n = k.text.size();
        EXPECT_EQ(row.substr(0, n), k.text);
        // PDATA pads up to column 77 with the letter d in colour 0, which covers the older row
        // unseen. Two players take 18 characters, so 59 fillers follow; one player takes 10, so 67
        // follow. Columns 78 and 79 keep their x, and column 80 was left blank by the 79
        // characters written before.
        EXPECT_EQ(row.substr(n), std::string(77 - n, 'd') + "xx ");
        EXPECT_EQ(txt::cell(1, 50).color, 13);
        EXPECT_EQ(txt::cell(static_cast<int>(n) - 1, 50).color, k.nump == 2 ? 10 : 13);
        EXPECT_EQ(txt::cell(77, 50).color, 0);
    }
}

TEST_F(TextDisplay, CrashEndsOnlyAtAKeyPressedAfterItStarted) {
    SQUARE(3, 3);
    const std::string before = txt::row_text(3);
    plat::fake::keys("a");
    plat::fake::keys_at(2000, "b");
    CRASH();
    // The a typed before CRASH is dropped, while the b that ends the wait stays queued for the
    // next reader.
    ASSERT_EQ(plat::queued_keys(), 1);
    EXPECT_EQ(plat::readkey(), 'b');
    EXPECT_EQ(txt::row_text(3), before);
}

// The words are not shown on the text screen, so nothing changes there while it waits: it
// sleeps as a menu does, a few times over two seconds whatever the delay between letters,
// rather than once a millisecond.
TEST_F(TextDisplay, CrashSleepsUntilTheKey) {
    for (int32_t fdel : {0, 100, 1280, 2147483647}) {
        ::cfg.FDEL = fdel;
        const uint64_t start = plat::ticks_ms();
        plat::fake::keys_at(start + 2000, "k");
        const long before = plat::fake::pumps();
        CRASH();
        // At most 20 pumps in 2000 ms is one per 100 ms on average; waking every millisecond would
        // take about 2000. The counter runs on from case to case, hence the difference.
        EXPECT_LE(plat::fake::pumps() - before, 20) << "FDEL " << fdel;
        EXPECT_EQ(plat::ticks_ms(), start + 2000) << "FDEL " << fdel;
        EXPECT_EQ(plat::readkey(), 'k');
    }
}

using TextPages = GameFixture;

// As on a DOS text screen, the line end after the 50th line scrolls the page up by one row.
TEST_F(TextPages, AFiftyLinePageMovesUpOneRow) {
    std::string page;
    for (int n = 1; n <= 51; ++n) page += "line " + std::to_string(n) + "\r\n";
    TempDir::write("coilpg0.txt", page);
    SHOWPAGE(17);
    EXPECT_EQ(txt::row_text(1).substr(0, 7), "line 2 ");
    EXPECT_EQ(txt::row_text(49).substr(0, 8), "line 50 ");
    EXPECT_EQ(txt::row_text(50), std::string(80, ' '));
    EXPECT_EQ(txt::wherex(), 1);
    EXPECT_EQ(txt::wherey(), 1);
}

}  // namespace
