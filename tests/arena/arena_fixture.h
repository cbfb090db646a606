#pragma once
// A small arena drawn as text, for the rule tests:
//   '#' wall, '.' free, '*' the food (its cell stays free),
//   'a'..'d' the head of snake 1..4 and '1'..'4' its body, traced from the head (each segment
//   must have exactly one unvisited neighbour of its snake further on).
// Row y of the picture is arena row y, column x arena column x; in coiltxt both count from 1,
// as the arena does there.
// In test_core the cells are drawn on the graphics screen; in test_txt (COIL_TEXT_TESTS), with
// the rules of coiltxt only, on the text screen.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/graph.h"
#include "platform/textscreen.h"
#include "tests/support/invariants.h"

class ArenaTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        text_build = false;
        plat::set_throw_on_failure(true);
        plat::gfx::open(640, 480);
#ifdef COIL_TEXT_TESTS
        plat::txt::open();
#endif
        ::cfg.ES = 8;
        ::cfg.NUMP = 4;
        plat::randseed(1);
    }
    void TearDown() override {
        text_build = false;
        plat::gfx::close();
#ifdef COIL_TEXT_TESTS
        plat::txt::close();
#endif
        plat::set_throw_on_failure(false);
    }

    static int base() { return text_build ? 1 : 0; }

    // Lays the picture into MAP and the body lists; the arena takes its size. A traced snake is
    // alive with NI = NV = its length, heading away from its second segment (right if it has none).
    void picture(const std::vector<std::string>& rows) {
        ::arena.VM = static_cast<int16_t>(rows.size());
        ::arena.HM = static_cast<int16_t>(rows[0].size());
        for (int x = 0; x < MAPW_TXT; ++x)
            for (int y = 0; y < MAPH_TXT; ++y) ::arena.MAP[x][y] = 0;
        auto ch = [&](int x, int y) -> char {
            const int r = y - base(), c = x - base();
            if (r < 0 || r >= ::arena.VM || c < 0 || c >= ::arena.HM) return '#';
            return rows[r][c];
        };
        for (int y = base(); y < base() + ::arena.VM; ++y)
            for (int x = base(); x < base() + ::arena.HM; ++x) {
                const char c = ch(x, y);
                if (c == '#') ::arena.MAP[x][y] = 5;
                if (c >= '1' && c <= '4') ::arena.MAP[x][y] = static_cast<uint8_t>(c - '0');
                if (c >= 'a' && c <= 'd') ::arena.MAP[x][y] = static_cast<uint8_t>(c - 'a' + 1);
                if (c == '*') {
                    ::food.XPI[1] = static_cast<int16_t>(x);
                    ::food.YPI[1] = static_cast<int16_t>(y);
                }
            }
        for (int y = base(); y < base() + ::arena.VM; ++y)
            for (int x = base(); x < base() + ::arena.HM; ++x) {
                const char c = ch(x, y);
                if (c < 'a' || c > 'd') continue;
                const int p = c - 'a' + 1;
                std::vector<std::pair<int, int>> body{{x, y}};
                for (;;) {
                    const auto [cx, cy] = body.back();
                    std::vector<std::pair<int, int>> next;
                    for (auto [nx, ny] :
                         {std::pair{cx + 1, cy}, {cx, cy + 1}, {cx - 1, cy}, {cx, cy - 1}}) {
                        bool visited = false;
                        for (auto s : body) visited = visited || s == std::pair{nx, ny};
                        if (!visited && ch(nx, ny) == '0' + p) next.push_back({nx, ny});
                    }
                    if (next.empty()) break;
                    ASSERT_EQ(next.size(), 1u)
                        << "snake " << p << " branches at " << cx << "," << cy;
                    body.push_back(next[0]);
                }
                put_snake(p, body);
            }
    }

    // Enters a snake with the given cells, head first, without drawing it.
    static void put_snake(int p, const std::vector<std::pair<int, int>>& body) {
        for (std::size_t i = 0; i < body.size(); ++i) {
            ::arena.PIX[p][i + 1] = static_cast<int16_t>(body[i].first);
            ::arena.PIY[p][i + 1] = static_cast<int16_t>(body[i].second);
            ::arena.MAP[body[i].first][body[i].second] = static_cast<uint8_t>(p);
        }
        ::arena.NI[p] = ::arena.NV[p] = static_cast<int16_t>(body.size());
        ::arena.LI[p] = true;
        ::arena.DI[p] = 1;
        if (::arena.NV[p] > 1) {
            const int dx = ::arena.PIX[p][1] - ::arena.PIX[p][2],
                      dy = ::arena.PIY[p][1] - ::arena.PIY[p][2];
            ::arena.DI[p] = dx > 0 ? 1 : dx < 0 ? 3 : dy > 0 ? 2 : 4;
        }
        ::arena.HCI[p] = CI[p];
    }

    // The arena as a picture again (heads of live snakes as letters, the food not shown).
    static std::vector<std::string> arena() {
        std::vector<std::string> rows;
        for (int y = base(); y < base() + ::arena.VM; ++y) {
            std::string r;
            for (int x = base(); x < base() + ::arena.HM; ++x) {
                const uint8_t v = ::arena.MAP[x][y];
                r += v == 0 ? '.' : v == 5 ? '#' : static_cast<char>('0' + v);
            }
            rows.push_back(r);
        }
        for (int p = 1; p <= 4; ++p)
            if (::arena.LI[p] && ::arena.NV[p] >= 1 &&
                ::arena.MAP[::arena.PIX[p][1]][::arena.PIY[p][1]] == p)
                rows[::arena.PIY[p][1] - base()][::arena.PIX[p][1] - base()] =
                    static_cast<char>('a' + p - 1);
        return rows;
    }

    // Colour a cell shows on the screen, read inside its painted square (or block character),
    // and whether it carries the immunity outline.
#ifdef COIL_TEXT_TESTS
    static int colour(int x, int y) {
        const plat::txt::Cell c = plat::txt::cell(x, y);
        return c.ch == 219 || c.ch == 177 ? c.color : 0;
    }
    static bool outlined(int x, int y) { return plat::txt::cell(x, y).ch == 177; }
#else
    static int colour(int x, int y) {
        return plat::gfx::getpixel(x * ::cfg.ES + ::cfg.ES / 2, y * ::cfg.ES + ::cfg.ES / 2);
    }
    static bool outlined(int x, int y) {
        return plat::gfx::getpixel(x * ::cfg.ES + 1, y * ::cfg.ES + 1) == 15 && colour(x, y) != 15;
    }
#endif

    // The grid drawn as the game draws it: walls, snakes in their body colours, the food on its
    // cell when no snake covers it, black elsewhere.
    static void draw_grid() {
        for (int y = base(); y < base() + ::arena.VM; ++y)
            for (int x = base(); x < base() + ::arena.HM; ++x) {
                const uint8_t v = ::arena.MAP[x][y];
                const bool food = v == 0 && x == ::food.XPI[1] && y == ::food.YPI[1];
                fill_color(v == 5 ? 8 : v >= 1 && v <= 4 ? CI[v] : food ? 3 : 0);
                SQUARE(static_cast<int16_t>(x), static_cast<int16_t>(y));
            }
    }
    // What the grid holds, as a picture: '#' wall, '1'..'4' snake, '*' the food on a free cell,
    // '.' free; and the screen read back in the same letters from the colours of the cells.
    static std::vector<std::string> held() {
        std::vector<std::string> rows = arena();
        for (std::string& r : rows)
            for (char& c : r)
                if (c >= 'a' && c <= 'd') c = static_cast<char>(c - 'a' + '1');
        if (::arena.MAP[::food.XPI[1]][::food.YPI[1]] == 0)
            rows[::food.YPI[1] - base()][::food.XPI[1] - base()] = '*';
        return rows;
    }
    static std::vector<std::string> shown() {
        std::vector<std::string> rows;
        for (int y = base(); y < base() + ::arena.VM; ++y) {
            std::string r;
            for (int x = base(); x < base() + ::arena.HM; ++x) {
                const int c = colour(x, y);
                char ch = c == 0 ? '.' : c == 8 ? '#' : c == 3 ? '*' : '?';
                for (int p = 1; p <= 4; ++p)
                    if (c != 0 && (c == CI[p] || c == ::arena.HCI[p]))
                        ch = static_cast<char>('0' + p);
                r += ch;
            }
            rows.push_back(r);
        }
        return rows;
    }
    // Paints every cell in a colour no rule uses, to see which cells a routine draws.
    static void paint_all(int c) {
        plat::gfx::setfillcolor(c);
        plat::gfx::bar(0, 0, plat::gfx::maxx(), plat::gfx::maxy());
    }
};

// Runs a test body once for coilgfx and once for coiltxt.
class BothPrograms : public ArenaTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        text_build = GetParam();
    }
};

inline std::string program_name(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "coiltxt" : "coilgfx";
}
