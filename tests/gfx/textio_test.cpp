// Text output at the pixel cursor, the numeric line input and the one-key reader in coilgfx.
#include <gtest/gtest.h>

#include "platform/fake/fake.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "tests/gfx/gfx_fixture.h"

namespace g = plat::gfx;
using namespace std::string_literals;

namespace {

using TextTest = GfxTest;

TEST_F(TextTest, WritesMoveTheCursor) {
    struct Case {
        void (*write)();
        const char* text;
        int16_t x, y;  // cursor afterwards, from (8, 10)
    } cases[] = {
        {[] { WRT("abc"); }, "abc", 32, 10},       {[] { WRTLN("abc"); }, "abc", 8, 20},
        {[] { WRTINT(-45); }, "-45", 32, 10},      {[] { WRTINT(0); }, "0", 16, 10},
        {[] { WRTLNINT(32767); }, "32767", 8, 20}, {[] { WRT(""); }, "", 8, 10},
    };
    for (const Case& c : cases) {
        // CLR also puts the cursor back at (8, 10), where each case starts: three letters end at 8
        // + 3 * 8 = 32, and a line end gives x = 8, y = 20.
        CLR(0);
        c.write();
        EXPECT_EQ(::disp.X, c.x) << c.text;
        EXPECT_EQ(::disp.Y, c.y) << c.text;
        std::vector<uint8_t> got = screen();
        EXPECT_EQ(got, drawn({{8, 10, 15, c.text}})) << c.text;
    }
}

// Backspace drops the whole entry, so 12, backspace, 7 gives 7 and not 17. Values wrap to 16 bits:
// 40000 - 65536 = -25536. The twenty nines give 0, though their low 16 bits would be -1. Letters,
// signs and both bytes of an extended key are skipped; the s suffix keeps the zero bytes in the
// string.
TEST_F(TextTest, ReadIntTakesDigitsUntilEnterAndBackspaceClearsTheEntry) {
    const std::string zeros(300, '0');
    struct Case {
        std::string keys;
        int16_t value;
        std::string shown;  // what stands at the entry position afterwards
    } cases[] = {
        {"12\b7\r", 7, "7"},
        {"\r", 0, ""},
        {"a-x.\0H5\0K\r"s, 5, "5"},
        {"\b\b3\r", 3, "3"},
        {"32767\r", 32767, "32767"},
        {"32768\r", -32768, "32768"},
        {"40000\r", -25536, "40000"},
        {"65538\r", 2, "65538"},
        {"2147483647\r", -1, "2147483647"},
        {"2147483648\r", 0, "2147483648"},
        {"99999999999999999999\r", 0, "99999999999999999999"},
        // Digits past the 255th are shown but not kept.
        {zeros + "5\r", 0, zeros + "5"},
    };
    for (const Case& c : cases) {
        CLR(0);
        INT1(3, 46);
        plat::fake::keys(c.keys);
        // A start value that no case expects shows that READINT stores a result even for a bare
        // Enter.
        int16_t v = 1234;
        READINT(v);
        EXPECT_EQ(v, c.value) << c.keys;
        EXPECT_EQ(::disp.CH, 13);
        // The cursor counts digits that are not kept or run off the screen: 301 digits end at 24 +
        // 8 * 301 = 2432.
        EXPECT_EQ(::disp.X, 24 + 8 * static_cast<int>(c.shown.size())) << c.keys;
        EXPECT_EQ(plat::queued_keys(), 0);
        std::vector<uint8_t> got = screen();
        EXPECT_EQ(got, drawn({{24, 460, 15, c.shown}})) << c.keys;
    }
}

TEST_F(TextTest, ReadIntLeavesTheColourWhiteAfterBackspace) {
    draw_color(3);
    INT1(3, 46);
    plat::fake::keys("1\b2\r");
    int16_t v = 0;
    READINT(v);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(g::getcolor(), 15);
    // The 1 typed before the backspace must be gone from the screen, whatever colour it was drawn
    // in.
    EXPECT_EQ(count(3), 0);
    EXPECT_GT(count(15), 0);
}

TEST_F(TextTest, ReadChEchoesTheKeyAndGivesAnExtendedKeyAsItsCode) {
    struct Case {
        std::string keys;
        char result;
        std::string shown;
    } cases[] = {
        {"a", 'a', "a"},
        {"\0K"s, 'K', ""},  // the prefix shows as a blank
        {"\r", 13, "\r"},
    };
    for (const Case& c : cases) {
        CLR(0);
        plat::fake::keys(c.keys);
        char ch = 0;
        READCH(ch);
        EXPECT_EQ(ch, c.result);
        // One cell is used per key, 8 + 8 = 16, even when an extended key sends two bytes.
        EXPECT_EQ(::disp.X, 16);
        // The second byte of an extended key must be consumed too, or the next read would take it
        // for a key.
        EXPECT_EQ(plat::queued_keys(), 0);
        std::vector<uint8_t> got = screen();
        EXPECT_EQ(got, drawn({{8, 10, 15, c.shown}}));
    }
}

}  // namespace
