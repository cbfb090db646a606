// The score panel and the crash screen of coilgfx.
#include <gtest/gtest.h>

#include "arena/arena.h"
#include "platform/clock.h"
#include "platform/fake/fake.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "tests/gfx/gfx_fixture.h"

namespace g = plat::gfx;

namespace {

using PanelTest = GfxTest;

TEST_F(PanelTest, PanelShowsEachPlayersFragsAndDeathsInTheBrightBodyColour) {
    struct Case {
        int16_t nump;
        int16_t frags[5], deaths[5];
        std::vector<std::string> entries;
    } cases[] = {
        {2, {0, 3, 0}, {0, 1, 2}, {"p1: 3/1; ", "p2: 0/2; "}},
        {1, {0, -3}, {0, 4}, {"p1: -3/4; "}},
        {4,
         {0, 10, -1, 0, 7},
         {0, 0, 11, 5, 0},
         {"p1: 10/0; ", "p2: -1/11; ", "p3: 0/5; ", "p4: 7/0; "}},
    };
    for (const Case& c : cases) {
        CLR(0);
        // Old text in the strip goes; the arena above it stays.
        fill_color(8);
        g::bar(0, 460, 639, 479);
        ::cfg.NUMP = c.nump;
        for (int p = 1; p <= 4; ++p) {
            ::arena.FRAGI[p] = c.frags[p];
            ::arena.DEATHI[p] = c.deaths[p];
            ::arena.HCI[p] = CI[p];  // heads not highlighted: the panel is bright all the same
        }
        PDATA();
        std::vector<uint8_t> got = screen();
        std::vector<Text> want;
        int x = 1;
        for (std::size_t p = 0; p < c.entries.size(); ++p) {
            want.push_back({x, 472, CI[p + 1] + 8, c.entries[p]});
            x += 8 * static_cast<int>(c.entries[p].size());
        }
        EXPECT_EQ(::disp.X, x);
        EXPECT_EQ(::disp.Y, 472);
        // The strip (1, 469) - (639, 479) holds exactly the entries; all else is as it was.
        int mismatched = 0, kept = 0;
        std::vector<uint8_t> expect = drawn(want);
        for (int py = 460; py < 480; ++py)
            for (int px = 0; px < 640; ++px) {
                uint8_t p = got[py * 640 + px];
                if (py >= 469 && px >= 1) mismatched += p != expect[py * 640 + px];
                else kept += p == 8;
            }
        EXPECT_EQ(mismatched, 0) << c.entries[0];
        EXPECT_EQ(kept, 640 * 9 + 11);
    }
}

TEST_F(PanelTest, CrashScreenEndsOnlyAtAKeyPressedWhileItRuns) {
    ::cfg.FDEL = 1280;  // 10 ms between letters
    plat::fake::keys("x");
    plat::fake::keys_at(2000, "y");
    CRASH();
    EXPECT_GE(plat::ticks_ms(), 2000u);
    ASSERT_EQ(plat::queued_keys(), 1);
    EXPECT_EQ(plat::readkey(), 'y');
    // Words in white and black on the 640 x 480 area.
    EXPECT_GT(count(15), 0);
    EXPECT_EQ(count(15) + count(0), 640 * 480);
}

}  // namespace
