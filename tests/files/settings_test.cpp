/*
 * Feeds settings texts to INIT, checks the fields of ::cfg it fills, and checks the bytes SCH
 * writes back. The fixture stores each text as coil.cfg, the name it also puts in STR_A[1], and
 * has failures thrown as plat::Failure so that a test can catch them. Several inputs are FULL with
 * one line swapped by with_line, so the numbers passed there are line positions in that 23-line
 * text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "arena/arena.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/state.h"
#include "platform/dosfile.h"
#include "platform/error.h"
#include "tests/support/tempdir.h"

namespace {

const char* const FULL = "20\r\n50\r\n3\r\n2\r\n100\r\n12\r\nwads\r\n  ijl\r\n8465\r\ntfhg\r\n"
                         "1\r\n1\r\n1\r\n4\r\n5\r\n600\r\n1\r\n2\r\n1\r\n1\r\n700\r\n9\r\n1\r\n";

// The text with its line n (1-based) replaced.
std::string with_line(std::string text, int n, const std::string& value) {
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) at = text.find("\r\n", at) + 2;
    return text.replace(at, text.find("\r\n", at) - at, value);
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::set_throw_on_failure(true);
        ::strs.STR_A[1] = "coil.cfg";
    }
    void init_from(const std::string& bytes) {
        TempDir::write("coil.cfg", bytes);
        INIT();
    }
    TempDir dir;
};

}  // namespace

TEST_F(Settings, EveryFieldRoundTrips) {
    init_from(FULL);
    EXPECT_EQ(::cfg.NCYCLES, 20);
    EXPECT_EQ(::cfg.FDEL, 50);
    EXPECT_EQ(::cfg.NUMP, 3);
    EXPECT_EQ(::cfg.NOFBTS, 2);
    EXPECT_EQ(::cfg.FLP_I, 100);
    EXPECT_EQ(::cfg.ES, 12);
    EXPECT_EQ(::cfg.KE[1], "wads");
    EXPECT_EQ(::cfg.KE[2], "  ijl");  // leading blanks belong to the key string
    EXPECT_EQ(::cfg.KE[4], "tfhg");
    EXPECT_TRUE(::cfg.HL && ::cfg.HS && ::cfg.RP && ::cfg.TWALLS && ::cfg.KBUF && ::cfg.KMODE &&
                ::cfg.RC);
    EXPECT_EQ(::cfg.TNP, 4);
    EXPECT_EQ(::cfg.IMP, 5);
    EXPECT_EQ(::cfg.IMMC, 600);
    EXPECT_EQ(::cfg.RESCODE, 2);
    EXPECT_EQ(::cfg.DHHC, 700);
    EXPECT_EQ(::cfg.DHP, 9);
    // The other fields account for all 23 lines, so LMIN has no line of its own.
    EXPECT_EQ(::cfg.LMIN, 0);
    SCH();
    EXPECT_EQ(TempDir::read("coil.cfg"), FULL);
}

TEST_F(Settings, CellSizeIsCorrectedAgainstTheResolution) {
    // The cases sit on both sides of the limits. A width of 640 keeps 8 (80 columns) to 64 (10
    // columns), while 7 and 65 become 19; 1024 / 80 is 12.8, so 12 is replaced and 13 stays. Codes
    // 0 and 7 are judged as code 1.
    struct Case {
        int rescode, es, expect;
    } cases[] = {
        {1, 7, 19},  {1, 8, 8},     {1, 64, 64},  {1, 65, 19}, {2, 9, 23},  {3, 12, 29},
        {3, 13, 13}, {3, 102, 102}, {4, 129, 35}, {4, 16, 16}, {0, 12, 12}, {7, 5, 19},
    };
    for (const auto& c : cases) {
        std::string cfg = "10\r\n100\r\n1\r\n0\r\n0\r\n" + std::to_string(c.es) +
                          "\r\na\r\nb\r\nc\r\nd\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n" +
                          std::to_string(c.rescode) + "\r\n";
        init_from(cfg);
        EXPECT_EQ(::cfg.ES, c.expect) << "RESCODE " << c.rescode << " ES " << c.es;
        // A resolution the menus cannot make is read as 640 x 480.
        EXPECT_EQ(::cfg.RESCODE, c.rescode >= 1 && c.rescode <= 4 ? c.rescode : 1);
    }
}

TEST_F(Settings, ShortFileReadsZerosAndIsWrittenBackWhole) {
    // Ten lines, ending with the key strings. The 13 values after them read as 0, which RESCODE
    // turns into 1, and SCH writes all 23.
    init_from("10\r\n100\r\n2\r\n1\r\n20\r\n8\r\nwads\r\nijlk\r\n8465\r\ntfhg\r\n");
    EXPECT_FALSE(::cfg.HL || ::cfg.HS || ::cfg.RP || ::cfg.TWALLS || ::cfg.KBUF || ::cfg.KMODE ||
                 ::cfg.RC);
    EXPECT_EQ(::cfg.TNP + ::cfg.IMP + ::cfg.IMMC + ::cfg.DHHC + ::cfg.DHP, 0);
    EXPECT_EQ(::cfg.RESCODE, 1);
    SCH();
    std::string out = TempDir::read("coil.cfg");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 23);
}

TEST_F(Settings, OnlyOneMeansOn) {
    for (const char* value : {"2", "-1", "0"}) {
        init_from(with_line(FULL, 11, value));
        EXPECT_FALSE(::cfg.HL) << value;
        SCH();
        EXPECT_EQ(TempDir::read("coil.cfg"), with_line(FULL, 11, "0"));
    }
}

TEST_F(Settings, MoreThanFourPlayersAreReadAsFour) {
    init_from(with_line(with_line(FULL, 3, "7"), 4, "9"));
    EXPECT_EQ(::cfg.NUMP, 4);
    EXPECT_EQ(::cfg.NOFBTS, 4);
}

TEST_F(Settings, BadNumberStopsWith106NamingTheFile) {
    try {
        init_from(with_line(FULL, 5, "lots"));
        // Reached only when INIT does not throw. FAIL records the failure and returns, so the
        // handler below does not hide it.
        FAIL();
    } catch (const plat::Failure& e) {
        EXPECT_EQ(e.code, 106);
        EXPECT_EQ(e.file, "coil.cfg");
        EXPECT_NE(std::string(e.what()).find("coil.cfg"), std::string::npos);
    }
}

TEST_F(Settings, FailedWriteKeepsTheOldFile) {
    init_from(FULL);
    ::cfg.NCYCLES = 99;
    // NCYCLES was changed first so that the new text differs from FULL; otherwise the comparison
    // below could not tell a kept file from a rewritten one.
    plat::fail_next_write_after(10);
    EXPECT_THROW(SCH(), plat::Failure);
    EXPECT_EQ(TempDir::read("coil.cfg"), FULL);
}

TEST_F(Settings, ShippedDefaultsAreUsable) {
    TempDir::write("coil.cfg", [] {
        std::ifstream in(std::string(TEST_DATA_DIR) + "/coil.cfg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    INIT();
    EXPECT_EQ(::cfg.NOFBTS, 1);
    EXPECT_EQ(::cfg.NUMP, 2);
    EXPECT_EQ(::cfg.ES, 8);
    EXPECT_TRUE(::cfg.KBUF);
    // Compares the six pairs of players: a key found in two strings would belong to both.
    for (int p = 1; p <= 4; ++p)
        for (int q = p + 1; q <= 4; ++q)
            for (char c : ::cfg.KE[p]) EXPECT_EQ(::cfg.KE[q].find(c), std::string::npos);
}
