// Walls: single segments, the walls file and the random layout.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "files/strings.h"
#include "tests/arena/arena_fixture.h"

namespace {

using Rows = std::vector<std::string>;
using Cells = std::set<std::pair<int, int>>;
using Walls = BothPrograms;

// Scans the whole grid, not just HM by VM, so a wall laid outside the arena turns up in the
// comparison too.
Cells walls_in_grid() {
    Cells c;
    for (int x = 0; x < MAPW_TXT; ++x)
        for (int y = 0; y < MAPH_TXT; ++y)
            if (::arena.MAP[x][y] == 5) c.insert({x, y});
    return c;
}

// Walls are only ever added to the grid, so each case must start from zeros or it would count
// those of the case before. Colours are left as they are.
void clear_map() {
    for (auto& col : ::arena.MAP)
        for (auto& v : col) v = 0;
}

TEST_F(ArenaTest, WallLaysBothEndsAndTheCellsBetween) {
    struct Case {
        int16_t x1, y1, x2, y2;
        Cells cells;
    };
    // Equal X values make a column, which may run upwards, as from row 4 to row 1; otherwise the
    // segment is a row.
    const Case cases[] = {
        {5, 5, 5, 5, {{5, 5}}},
        {3, 4, 3, 1, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {6, 4, 2, 9, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}},  // along row Y1; Y2 is not used
        {78, 59, 85, 59, {{78, 59}, {79, 59}}},                  // cut at the grid
        {0, 57, 0, 70, {{0, 57}, {0, 58}, {0, 59}}},
    };
    for (const auto& c : cases) {
        clear_map();
        // A colour other than the expected 8, so that a cell left unpainted is noticed.
        paint_all(9);
        WALL(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(walls_in_grid(), c.cells) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
        for (auto [x, y] : c.cells) {
            // Rows 58 and 59 are checked in the grid alone, not for their colour.
            if (y < 58) {
                EXPECT_EQ(colour(x, y), 8);
            }
        }
    }
}

TEST_F(ArenaTest, TheFourBorderWallsCloseTheRing) {
    ::arena.HM = 80;
    ::arena.VM = 58;
    WALL(0, 0, ::arena.HM - 1, 0);
    WALL(0, 0, 0, ::arena.VM - 1);
    WALL(::arena.HM - 1, ::arena.VM - 1, ::arena.HM - 1, 0);
    WALL(::arena.HM - 1, ::arena.VM - 1, 0, ::arena.HM - 1);
    // Two full rows of 80 hold the corners, so each column adds only 58 - 2 = 56: 272 cells, with
    // shared corners counted once.
    EXPECT_EQ(walls_in_grid().size(), 2u * 80 + 2u * 56);
    EXPECT_EQ(arena_faults(), "");
}

// The random layout replayed from the same numbers, segment by segment, as the rules give
// them: reach, orientation, centre, line, reach after and before the centre.
struct Layout {
    Cells cells;
    // Summed segment lengths, in which crossings count twice, so total can exceed cells.size().
    // before_last is the sum without the final segment.
    int total = 0, before_last = 0;
};

// The order of the draws matters: one call added, dropped or moved shifts every later number. The
// map is not touched.
Layout replay(uint32_t seed) {
    plat::randseed(seed);
    Layout l;
    const int area = (::arena.HM - 2) * (::arena.VM - 2);
    // Compares per mille without dividing. At density 0 this is 0 < 0, so nothing is drawn at all.
    while (l.total * 1000 < ::cfg.FLP_I * area) {
        const int wl = plat::random(6) + 1;
        const bool horizontal = plat::random(2) == 1;
        // Keeps the segment off the border whatever its reach. With HM 80 and wl 6 the centre is 6
        // to 73, and arms of at most 5 cells reach 1 to 78.
        const int c = wl + plat::random((horizontal ? ::arena.HM : ::arena.VM) - 2 * wl);
        const int line = plat::random((horizontal ? ::arena.VM : ::arena.HM) - 2) + 1;
        const int a = plat::random(wl), b = plat::random(wl);
        for (int k = c - b; k <= c + a; ++k)
            l.cells.insert(horizontal ? std::pair{k, line} : std::pair{line, k});
        l.before_last = l.total;
        l.total += a + b + 1;
    }
    return l;
}

TEST_P(Walls, GeneratedLayoutFollowsTheDrawsUntilTheDensityIsReached) {
    ::arena.HM = 80;
    ::arena.VM = text_build ? 49 : 58;
    for (int16_t flp : {0, 100, 250}) {
        SCOPED_TRACE("density " + std::to_string(flp));
        ::cfg.FLP_I = flp;
        const Layout want = replay(11);
        clear_map();
        paint_all(9);
        // The replay has used up its numbers, so the generator is seeded again to give
        // GENERATE_MAP the same ones.
        plat::randseed(11);
        GENERATE_MAP();
        EXPECT_EQ(walls_in_grid(), want.cells);
        for (auto [x, y] : want.cells) {
            ASSERT_TRUE(x >= 1 && x <= ::arena.HM - 2 && y >= 1 && y <= ::arena.VM - 2)
                << x << "," << y;
            ASSERT_EQ(colour(x, y), 8);
        }
        // The bounds below cannot hold here: with target 0, before_last would have to be negative.
        if (flp == 0) {
            EXPECT_TRUE(want.cells.empty());
            continue;
        }
        // Segments are added while their summed length is below the density: 1092 cells at
        // 250 per mille of a 78 x 56 field.
        const int target = (flp * (::arena.HM - 2) * (::arena.VM - 2) + 999) / 1000;
        if (flp == 250 && !text_build) {
            EXPECT_EQ(target, 1092);
        }
        // The target is rounded up, as lengths are whole: 100 per mille of 78 x 56 is 436.8, so
        // 437. The sum must reach it with the last segment and not before.
        EXPECT_GE(want.total, target);
        EXPECT_LT(want.before_last, target);
    }
}

TEST_P(Walls, GeneratedSegmentsStayInsideTinyArenas) {
    for (int16_t w = 2; w <= 13; ++w)
        for (int16_t h = 2; h <= 13; ++h)
            for (int16_t flp : {1, 250, 1000}) {
                ::arena.HM = w;
                ::arena.VM = h;
                ::cfg.FLP_I = flp;
                clear_map();
                // Heights stay below 100, so every size has its own seed; the three densities of
                // one size share it.
                plat::randseed(static_cast<uint32_t>(w * 100 + h));
                GENERATE_MAP();
                const Cells cells = walls_in_grid();
                // A side of 2 is all border: the inner area is 0, and no density asks for a wall.
                if (w < 3 || h < 3) {
                    EXPECT_TRUE(cells.empty());
                } else {
                    // Even 1 per mille of a single inner cell is more than zero, so at least one
                    // segment is due.
                    EXPECT_FALSE(cells.empty()) << w << " x " << h;
                }
                for (auto [x, y] : cells)
                    ASSERT_TRUE(x >= 1 && x <= ::arena.HM - 2 && y >= 1 && y <= ::arena.VM - 2)
                        << w << " x " << h << ": " << x << "," << y;
            }
}

class WallsFile : public BothPrograms {
protected:
    void SetUp() override {
        BothPrograms::SetUp();
        // The process id keeps test processes running at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("coil-walls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::strs.STR_A[2] = (dir / "walls.txt").string();
        ::arena.HM = 10;
        ::arena.VM = 8;
        clear_map();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        BothPrograms::TearDown();
    }
    void write(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // WALLS reads it. Binary mode keeps line ends and Ctrl-Z as given.
        std::ofstream(::strs.STR_A[2], std::ios::binary) << text;
    }
    // The cells the file laid, as file column and row.
    Cells laid() {
        Cells c;
        // Taking base() off again lets one table of expected cells serve both programs.
        for (auto [x, y] : walls_in_grid()) c.insert({x - base(), y - base()});
        return c;
    }
    std::filesystem::path dir;
};

TEST_P(WallsFile, OnesBecomeWallsAnchoredAtTheArenasCorner) {
    struct Case {
        const char* what;
        std::string text;
        int16_t hm, vm;
        Cells cells;  // the ones of the file, as column and row; those the arena takes are laid
    };
    // The header gives columns, then rows. In the short row case, row one takes 1 0 and then a 1
    // from the next line, whose rest is skipped; row two finds the end of the file. The Ctrl-Z
    // literal is split because the digits after it would otherwise join the hex escape.
    const Case cases[] = {
        {"plain grid, values 2 and -1 lay nothing, the rest of a line is skipped",
         "4\r\n3\r\n1 0 0 1\r\n0 1 2 -1\r\n1 0 0 1 1 1\r\n",
         10,
         8,
         {{0, 0}, {3, 0}, {1, 1}, {0, 2}, {3, 2}}},
        {"cut at the right and at the bottom",
         "4\r\n3\r\n1 0 1 1\r\n0 1 2 -1\r\n1 1 1 1\r\n",
         3,
         2,
         {{0, 0}, {2, 0}, {3, 0}, {1, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {"fewer rows than the header says",
         "3\r\n5\r\n0 1 0\r\n1 0 1\r\n",
         10,
         8,
         {{1, 0}, {0, 1}, {2, 1}}},
        {"a last row cut short", "3\r\n2\r\n1 1 1\r\n0 1", 10, 8, {{0, 0}, {1, 0}, {2, 0}, {1, 1}}},
        {"a short row takes its numbers from the next line",
         "3\r\n2\r\n1 0\r\n1 1 1\r\n",
         10,
         8,
         {{0, 0}, {2, 0}}},
        {"blanks and tabs between numbers, LF line ends",
         "3\n2\n  1\t 0  1 \n0 1 0\n",
         10,
         8,
         {{0, 0}, {2, 0}, {1, 1}}},
        {"Ctrl-Z ends the file",
         "2\r\n2\r\n1 1\r\n\x1a"
         "1 1\r\n",
         10,
         8,
         {{0, 0}, {1, 0}}},
        {"a header far larger than the file", "30000\r\n30000\r\n1\r\n", 10, 8, {{0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::arena.HM = c.hm;
        ::arena.VM = c.vm;
        clear_map();
        write(c.text);
        WALLS();
        Cells want;
        for (auto [j, i] : c.cells) {
            const int x = j + base(), y = i + base();
            // The limits are grid positions, compared after base() is added. With base() 0, the 3
            // x 2 arena keeps three of the eight ones: {0,0}, {2,0} and {1,1}.
            if (x <= ::arena.HM - 1 && y <= ::arena.VM - 1) want.insert({j, i});
        }
        EXPECT_EQ(laid(), want);
    }
}

TEST_P(WallsFile, ANonNumberOrAMissingFileStopsTheProgram) {
    write("3\r\n2\r\n1 x 1\r\n0 0 0\r\n");
    try {
        WALLS();
        // Without this a WALLS that returned normally would pass, as the code is checked only in
        // the handler.
        FAIL() << "no failure";
    } catch (const plat::Failure& f) {
        // Runtime error 106 is Pascal's invalid numeric format; 2, below, is file not found.
        EXPECT_EQ(f.code, 106);
    }
    std::filesystem::remove(::strs.STR_A[2]);
    try {
        WALLS();
        FAIL() << "no failure";
    } catch (const plat::Failure& f) {
        EXPECT_EQ(f.code, 2);
    }
}

TEST_P(WallsFile, TheShippedLevelLeavesRoomForFourSnakes) {
    ::strs.STR_A[2] = std::string(TEST_DATA_DIR) + "/walls.txt";
    ::arena.HM = 80;
    ::arena.VM = text_build ? 49 : 58;
    ::cfg.NUMP = 4;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        clear_map();
        WALLS();
        // The border is set straight into the grid, after WALLS, so the snakes have to fit into
        // what both leave free.
        for (int x = base(); x < base() + ::arena.HM; ++x)
            ::arena.MAP[x][base()] = ::arena.MAP[x][base() + ::arena.VM - 1] = 5;
        for (int y = base(); y < base() + ::arena.VM; ++y)
            ::arena.MAP[base()][y] = ::arena.MAP[base() + ::arena.HM - 1][y] = 5;
        plat::randseed(seed);
        for (int16_t p = 1; p <= 4; ++p) {
            PLACESNK(p);
            ::arena.LI[p] = true;
        }
        ASSERT_FALSE(::arena.TD) << "seed " << seed;
        ASSERT_EQ(arena_faults(), "") << "seed " << seed;
        // clear_map does not reset LI, so the next seed would otherwise start with live snakes
        // whose cells are gone.
        for (int p = 1; p <= 4; ++p) ::arena.LI[p] = false;
    }
    // Laid once more without border and snakes, so that only the file's own walls are counted.
    clear_map();
    WALLS();
    const auto cells = laid();
    EXPECT_GT(cells.size(), 60u) << "a level worth the name";
    EXPECT_LT(cells.size(), 600u);
}

// Bool() runs every test of a suite twice, once for each program.
INSTANTIATE_TEST_SUITE_P(, Walls, ::testing::Bool(), program_name);
INSTANTIATE_TEST_SUITE_P(, WallsFile, ::testing::Bool(), program_name);

}  // namespace
