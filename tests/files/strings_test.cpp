/*
 * Checks how READ_STRINGS turns the lines of the file named by ::strs.SPATH into the entries of
 * STR_A, counted from 1, and how DECODE_SPATH turns the stored path into that file name. The
 * fixture sets a plain path itself; the last test takes the start-up route of load_spath,
 * DECODE_SPATH and READ_STRINGS.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "files/strings.h"
#include "game/state.h"
#include "platform/error.h"
#include "tests/support/tempdir.h"

namespace {

class Strings : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::set_throw_on_failure(true);
        ::strs.SPATH = "s.txt";
    }
    void load(const std::string& bytes) {
        TempDir::write("s.txt", bytes);
        READ_STRINGS();
    }
    TempDir dir;
};

// Without final_break the last line ends at the end of the file, so a reader that counts only
// finished lines would lose it.
std::string lines(int n, bool final_break) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
        s += "line" + std::to_string(i);
        if (i < n || final_break) s += "\r\n";
    }
    return s;
}

}  // namespace

TEST_F(Strings, TableOfLinesAndItsLimits) {
    load(lines(128, true));
    EXPECT_EQ(::strs.STR_A[1], "line1");
    EXPECT_EQ(::strs.STR_A[128], "line128");

    reset_strings();
    ::strs.SPATH = "s.txt";
    load(lines(3, false));
    EXPECT_EQ(::strs.STR_A[3], "line3");
    EXPECT_EQ(::strs.STR_A[4], "");

    reset_strings();
    ::strs.SPATH = "s.txt";
    // Twelve lines more than the 128 expected: the surplus must neither shift the entries nor land
    // in entry 0.
    load(lines(140, true));
    EXPECT_EQ(::strs.STR_A[128], "line128");
    EXPECT_EQ(::strs.STR_A[0], "");
}

TEST_F(Strings, LongAndBlankLinesKeepTheirNumbers) {
    // The 45 characters past 255 are dropped, not carried into entry 2, and the blank line still
    // uses up a number.
    load(std::string(300, 'a') + "\r\n\r\nthird\r\n");
    EXPECT_EQ(::strs.STR_A[1], std::string(255, 'a'));
    EXPECT_EQ(::strs.STR_A[2], "");
    EXPECT_EQ(::strs.STR_A[3], "third");
}

TEST_F(Strings, EmptyFileGivesEmptyEntries) {
    load("");
    for (int k = 1; k <= NSTR; ++k) EXPECT_EQ(::strs.STR_A[k], "") << k;
}

TEST_F(Strings, MissingFileStopsWith2) {
    ::strs.SPATH = "none.txt";
    try {
        READ_STRINGS();
        FAIL();
    } catch (const plat::Failure& e) {
        EXPECT_EQ(e.code, 2);
        EXPECT_EQ(e.file, "none.txt");
    }
}

TEST(Scramble, BitPrimitives) {
    EXPECT_EQ(TWP(0), 1);
    EXPECT_EQ(TWP(7), 128);
    EXPECT_EQ(CXOR('a', 'a'), '\0');
    EXPECT_EQ(CXOR('a', '\0'), 'a');
    // 11110000 xor 00111100 is 11001100. Where char is signed that is negative, so the cast is
    // needed to compare it with 0xcc.
    EXPECT_EQ(static_cast<uint8_t>(CXOR('\xf0', '\x3c')), 0xcc);
}

TEST(Scramble, StartUpPathUnscramblesToTheShippedStringsFile) {
    load_spath();
    std::string stored = ::strs.SPATH;
    DECODE_SPATH();
    EXPECT_EQ(::strs.SPATH, "coilstrs.txt");
    // Scrambling is its own inverse: decoding the plain path gives the stored form back.
    DECODE_SPATH();
    EXPECT_EQ(::strs.SPATH, stored);
    ::strs.SPATH.clear();
    DECODE_SPATH();
    EXPECT_EQ(::strs.SPATH, "");
}

TEST(Scramble, ShippedStringsFileLoadsThroughTheScrambledPath) {
    reset_all();
    TempDir dir;
    TempDir::write("coilstrs.txt", [] {
        std::ifstream f(std::string(TEST_DATA_DIR) + "/coilstrs.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }());
    load_spath();
    // Decode exactly once: a second call would restore the stored form and READ_STRINGS would look
    // for the wrong name.
    DECODE_SPATH();
    READ_STRINGS();
    EXPECT_EQ(::strs.STR_A[1], "coil.cfg");
    EXPECT_EQ(::strs.STR_A[2], "walls.txt");
    EXPECT_EQ(::strs.STR_A[17], "coilpg0.txt");
}
