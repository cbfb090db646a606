// Line checksums, the check of the data files and the strings file, and the check-file maker.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "checkfiles.h"
#include "files/check.h"
#include "files/strings.h"
#include "game/state.h"
#include "platform/error.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

uint8_t sum(const std::string& s) { return static_cast<uint8_t>(HASH(s)); }

void put(const std::string& name, const std::string& bytes) { TempDir::write(name, bytes); }
std::string get(const std::string& name) { return TempDir::read(name); }

std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

// Every test runs in a folder of its own, as the game runs in its game folder, with the names
// of the shipped strings file: guarded file N is coilpgN.txt, its check file coilpgN.chk.
class CheckFiles : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::set_throw_on_failure(true);
        ::strs.STR_A[4] = "coilpg";
        ::strs.STR_A[5] = ".txt";
        ::strs.STR_A[6] = ".c";
        ::strs.STR_A[7] = "hk";
    }
    void TearDown() override { plat::set_throw_on_failure(false); }
    // The code of the I/O failure that stopped f, 0 if none did.
    template <class F>
    static int failure(F f) {
        try {
            f();
        } catch (const plat::Failure& e) {
            return e.code;
        }
        return 0;
    }
    // Guarded files 0..7, each of one line "ab" with a matching check file.
    static void make_guarded() {
        for (int n = 0; n <= 7; ++n) {
            put("coilpg" + std::to_string(n) + ".txt", "ab\r\n");
            put("coilpg" + std::to_string(n) + ".chk", bytes({103}));
        }
    }
    TempDir dir_;
};

TEST(Hash, Sums) {
    struct Case {
        std::string line;
        int sum;
    } cases[] = {
        {"ab", 103},
        {"abc", 9},
        {"aa", 99},
        {"ad", 99},  // the second character alone may not show
        // A missing character counts as code 0.
        {"", 0},
        {"a", 97},
        {std::string(1, '\xff'), 255},
    };
    for (const auto& c : cases) EXPECT_EQ(sum(c.line), c.sum) << '"' << c.line << '"';
}

TEST(Hash, FirstAndThirdCharactersAlwaysShow) {
    std::set<uint8_t> first, third;
    for (int c = 0; c < 256; ++c) {
        first.insert(sum(std::string(1, static_cast<char>(c)) + "bcd"));
        third.insert(sum(std::string("ab") + static_cast<char>(c) + "d"));
    }
    EXPECT_EQ(first.size(), 256u);
    EXPECT_EQ(third.size(), 256u);
}

TEST_F(CheckFiles, LinesAgainstCheckBytes) {
    // "ab", "abc" and "aa" sum to 103, 9 and 99.
    struct Case {
        const char* what;
        std::string text;
        std::string check;
        bool bad;
    } cases[] = {
        {"three lines, three bytes", "ab\r\nabc\r\naa\r\n", bytes({103, 9, 99}), false},
        {"last line without line end", "ab\r\nabc\r\naa", bytes({103, 9, 99}), false},
        {"a fourth byte", "ab\r\nabc\r\naa\r\n", bytes({103, 9, 99, 0}), true},
        {"two bytes", "ab\r\nabc\r\naa\r\n", bytes({103, 9}), true},
        {"lines swapped", "abc\r\nab\r\naa\r\n", bytes({103, 9, 99}), true},
        {"lines of equal sums swapped", "ab\r\nad\r\naa\r\n", bytes({103, 99, 99}), false},
        {"first line damaged", "xb\r\nabc\r\naa\r\n", bytes({103, 9, 99}), true},
        {"last line damaged", "ab\r\nabc\r\nxa\r\n", bytes({103, 9, 99}), true},
        {"blank line", "ab\r\n\r\naa\r\n", bytes({103, 0, 99}), false},
        {"empty file", "", bytes({0}), false},
        {"Ctrl-Z ends the text",
         "ab\r\n\x1a"
         "abc\r\n",
         bytes({103}), false},
        {"lone line ends", "ab\nabc\raa\r\n", bytes({103, 9, 99}), false},
        {"only 255 characters count", std::string(255, 'a') + "zzz\r\n",
         bytes({sum(std::string(255, 'a'))}), false},
        {"more lines than a 16-bit count",
         [] {
             std::string t;
             for (int i = 0; i < 40000; ++i) t += "a\r\n";
             return t;
         }(),
         std::string(40000, 'a'), false},
    };
    for (const auto& c : cases) {
        put("t.txt", c.text);
        put("t.chk", c.check);
        EXPECT_EQ(check_file("t.txt", "t.chk"), c.bad) << c.what;
    }
}

TEST_F(CheckFiles, FileFailuresStopTheProgram) {
    put("t.txt", "ab\r\n");
    EXPECT_EQ(failure([] { check_file("t.txt", "none.chk"); }), plat::ERR_FILE_NOT_FOUND);
    put("t.chk", bytes({103}));
    EXPECT_EQ(failure([] { check_file("none.txt", "t.chk"); }), plat::ERR_FILE_NOT_FOUND);
    put("t.chk", "");
    EXPECT_EQ(failure([] { check_file("t.txt", "t.chk"); }), plat::ERR_READ_PAST_END);
}

TEST_F(CheckFiles, DataFileNames) {
    put("coilpg3.txt", "ab\r\n");
    put("coilpg3.chk", bytes({103}));
    EXPECT_FALSE(FILE_CORR(3));
    put("coilpg3.chk", bytes({9}));
    EXPECT_TRUE(FILE_CORR(3));

    // The check file keeps the first 7 characters of the name, or the whole of a shorter one.
    ::strs.STR_A[4] = "page";
    put("page3.txt", "ab\r\n");
    put("page3.t.chk", bytes({103}));
    EXPECT_FALSE(FILE_CORR(3));
    ::strs.STR_A[4] = "p";
    ::strs.STR_A[5] = "";
    put("p3", "ab\r\n");
    put("p3.chk", bytes({103}));
    EXPECT_FALSE(FILE_CORR(3));
}

TEST_F(CheckFiles, AllEightFilesAreChecked) {
    make_guarded();
    EXPECT_FALSE(ONE_CR());
    put("coilpg7.txt", "abc\r\n");
    EXPECT_TRUE(ONE_CR());

    // File 4 fails, and the files after it are still opened: a missing file 7 stops the program.
    make_guarded();
    put("coilpg4.txt", "abc\r\n");
    fs::remove("coilpg7.chk");
    EXPECT_EQ(failure([] { ONE_CR(); }), plat::ERR_FILE_NOT_FOUND);
}

TEST_F(CheckFiles, StringsFile) {
    ::strs.SPATH = "coilstrs.txt";
    put("coilstrs.txt", "ab\r\nabc\r\n");
    put("coilstrs.chk", bytes({103, 9}));
    EXPECT_FALSE(STR_CR());
    put("coilstrs.chk", bytes({103, 10}));
    EXPECT_TRUE(STR_CR());

    ::strs.SPATH = "s.txt";
    put("s.txt", "ab\r\n");
    put("s.txt.chk", bytes({103}));
    EXPECT_FALSE(STR_CR());
}

// Runs the check-file maker; returns its exit status.
int mkcheck(const std::string& args) {
    int st = std::system((std::string(COIL_MKCHECK) + " " + args + " 2>err.txt").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST_F(CheckFiles, MakerWritesOneSumPerLine) {
    put("t.txt", "ab\r\nabc\r\n");
    ASSERT_EQ(mkcheck("t.txt t.chk"), 0);
    EXPECT_EQ(get("t.chk"), bytes({103, 9}));

    put("t.txt", "");
    ASSERT_EQ(mkcheck("t.txt t.chk"), 0);
    EXPECT_EQ(get("t.chk"), bytes({0}));
}

TEST_F(CheckFiles, MakerAgreesWithTheCheck) {
    const std::string texts[] = {
        "",
        "\r\n",
        "one\r\n\r\nthree",
        "lone\rline\nends\r\r\n",
        "x\r\n\x1atail\r\n",
        std::string(300, 'q') + "\r\n" + std::string(1, '\xdb') + "\r\n",
    };
    for (const auto& t : texts) {
        put("t.txt", t);
        ASSERT_EQ(mkcheck("t.txt t.chk"), 0);
        EXPECT_FALSE(check_file("t.txt", "t.chk")) << '"' << t << '"';
    }
}

TEST_F(CheckFiles, MakerErrors) {
    EXPECT_EQ(mkcheck("t.txt"), 1);
    EXPECT_NE(get("err.txt").find("usage"), std::string::npos);
    EXPECT_EQ(mkcheck("none.txt t.chk"), plat::ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists("t.chk"));
}

// The game folder of this build: the strings file is the one the program names, and every
// guarded file passes its check as shipped.
TEST_F(CheckFiles, GameFolderPasses) {
    fs::current_path(COIL_GAME_DIR);
    load_spath();
    DECODE_SPATH();
    EXPECT_EQ(::strs.SPATH, COIL_STRINGS_FILE);
    READ_STRINGS();
    EXPECT_FALSE(STR_CR());
    EXPECT_FALSE(ONE_CR());
}

}  // namespace
