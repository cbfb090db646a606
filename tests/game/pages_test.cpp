/*
 * Drives the menu pages with scripted keys and checks what they leave behind: the fields of cfg,
 * the lines of coil.cfg and the text on the screen. A script is queued first, then the page is
 * called and reads it; run is for scripts that make the page return, run_until_out for pages that
 * must still be waiting when the script ends. The last two tests hold the texts in strs against
 * the pixel columns of the values and the keys OFFER takes.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "controls/controls.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/menu.h"
#include "game/pages.h"
#include "platform/fake/fake.h"
#include "platform/keyboard.h"
#include "tests/support/game_fixture.h"
#include "tests/support/screen_text.h"

namespace {

using Pages = GameFixture;

// Runs a page until its script of keys ends.
template <class Page>
void run(Page page, const std::string& keys) {
    plat::fake::keys(keys);
    page();
}

// Runs a page until the script runs out (the page then waits for a key that never comes).
template <class Page>
void run_until_out(Page page, const std::string& keys) {
    // The exception unwinds out of the page, so the screen and the file can be checked as they
    // stood while it waited.
    try {
        run(page, keys);
        ADD_FAILURE() << "the page ended";
    } catch (const plat::fake::OutOfKeys&) {}
}

}  // namespace

TEST_F(Pages, ComputerPlayersTakeNothingTypedAsZero) {
    ::cfg.NOFBTS = 3;
    // Enter with nothing typed after the 1 gives 0 in place of the 3; once the 9 has left the
    // page, CH holds '?', not that 9.
    run(page_bots, "1\r9");
    EXPECT_EQ(::cfg.NOFBTS, 0);
    EXPECT_EQ(::disp.CH, '?');
}

TEST_F(Pages, ArenaRandomWallsAndCellSizeBounds) {
    run(page_arena, "10\r9");
    EXPECT_EQ(::cfg.FLP_I, 0);
    struct Case {
        int16_t rescode;
        // The first value lies just outside a bound and is refused, x answers the message, the
        // second is taken: 7 is too small and 8 fits, 49 is too large and 48 fits.
        std::string typed;
        int16_t expect;
    } cases[] = {
        {1, "7\rx8\r", 8},
        {1, "49\rx48\r", 48},
        {3, "12\rx13\r", 13},
        {4, "15\rx16\r", 16},
    };
    for (const auto& c : cases) {
        graph_done();
        ::cfg.RESCODE = c.rescode;
        GRAPH_INIT();
        ::cfg.ES = 30;
        run(page_arena, "2" + c.typed + "9");
        EXPECT_EQ(::cfg.ES, c.expect) << c.typed;
    }
}

TEST_F(Pages, OptionsAndKeysWriteTheSettingsAfterEveryKeyTheLeaveKeyToo) {
    bool kmode = ::cfg.KMODE;
    run_until_out(page_options, "3");
    EXPECT_EQ(file_line("coil.cfg", 20), !kmode ? "1" : "0");
    run_until_out(page_options, "3");
    EXPECT_EQ(file_line("coil.cfg", 20), kmode ? "1" : "0");
    EXPECT_EQ(::cfg.KMODE, kmode);
    run_until_out(page_options, "x");
    // With the file gone, the line read below can only come from the leaving 9.
    std::remove("coil.cfg");
    run(page_options, "9");
    EXPECT_EQ(file_line("coil.cfg", 23), ::cfg.RC ? "1" : "0");
    std::remove("coil.cfg");
    run(page_keys, "9");
    EXPECT_EQ(file_line("coil.cfg", 7), ::cfg.KE[1]);
}

TEST_F(Pages, KeysTypedForAPlayerGoToThatPlayersLine) {
    for (int p = 1; p <= 4; ++p) {
        const std::string before[5] = {"", ::cfg.KE[1], ::cfg.KE[2], ::cfg.KE[3], ::cfg.KE[4]};
        const std::string typed = "qzx" + std::to_string(p);
        run(page_keys, std::to_string(p) + typed + "9");
        for (int q = 1; q <= 4; ++q)
            EXPECT_EQ(file_line("coil.cfg", 6 + q), q == p ? typed : before[q])
                << "keys typed for player " << p;
    }
}

TEST_F(Pages, OptionValuesAreAskedInTheirRanges) {
    run(page_options, "21001\rx1000\r6\r9");
    EXPECT_EQ(::cfg.DHHC, 1000);
    EXPECT_EQ(::cfg.IMMC, 0);
    run(page_options, "a9");
    EXPECT_TRUE(::cfg.RC);
}

TEST_F(Pages, FlagWordsAreCutToFourCharacters) {
    ::strs.STR_A[53] = "enabled";
    ::strs.STR_A[54] = "disabled";
    ::cfg.KMODE = true;
    ::cfg.TWALLS = false;
    run_until_out(page_options, "");
    std::string kmode = ::strs.STR_A[69] + "enab";
    // Reads one column beyond the cut word: the blank there shows that no fifth letter was drawn.
    EXPECT_EQ(gfx_text(8, 30, static_cast<int>(kmode.size()) + 1), kmode + " ");
    std::string twalls = ::strs.STR_A[61] + "disa";
    EXPECT_EQ(gfx_text(8, 70, static_cast<int>(twalls.size()) + 1), twalls + " ");
    EXPECT_EQ(gfx_line(9), "a. Relative control: " + std::string(::cfg.RC ? "on" : "off"));
}

TEST_F(Pages, ResolutionPageMarksTheChoiceAndLeavesOnADigit) {
    ::cfg.RESCODE = 2;
    run_until_out(page_resolution, "");
    EXPECT_EQ(gfx_line(1), ::strs.STR_A[38]);
    EXPECT_EQ(gfx_line(2), ::strs.STR_A[39] + " *");
    EXPECT_EQ(gfx_line(4), "4. 1280x1024");
    run(page_resolution, "2");
    EXPECT_EQ(::cfg.RESCODE, 2);
    EXPECT_EQ(::disp.CH, '?');
    // Any other key is refused with the message, then one key, then the page again.
    run(page_resolution, "xy4");
    EXPECT_EQ(::cfg.RESCODE, 4);
}

TEST_F(Pages, NineLeavesEveryPageAndDoesNotQuit) {
    // Each pair opens a page and leaves it. Were a 9 to reach the menu as well, main_menu would
    // return early with keys still queued.
    plat::fake::keys("4959");
    plat::fake::keys("69");
    plat::fake::keys("79");
    plat::fake::keys("89");
    plat::fake::keys("9");
    main_menu();
    EXPECT_TRUE(plat::queued_keys() == 0);
}

// Every label that a value follows ends in a blank, and in coilgfx ends before the pixel column
// its value stands at (0: the value follows the label directly in both programs).
TEST_F(Pages, LabelsEndInABlankBeforeTheirValues) {
    const struct {
        int line, value_x;
    } labels[] = {{19, 190}, {20, 190}, {36, 408}, {42, 240}, {43, 240}, {67, 0}, {68, 0},
                  {69, 0},   {58, 0},   {59, 0},   {60, 0},   {61, 0},   {62, 0}};
    for (const auto& l : labels) {
        const std::string& s = ::strs.STR_A[l.line];
        ASSERT_FALSE(s.empty()) << l.line;
        EXPECT_EQ(s.back(), ' ') << "line " << l.line << ": \"" << s << "\"";
        if (l.value_x > 0) {
            // The label starts at x 8 with 8 pixels a character: before a value at 190, 22
            // characters end at 184 and fit, 23 end at 192 and do not.
            EXPECT_LE(8 + 8 * static_cast<int>(s.size()), l.value_x) << "line " << l.line;
        }
    }
}

// The key bindings page names the keys the key-entry dialogue takes: letters, the digits 1 to 9,
// the apostrophe and the punctuation of the line's last word; the rest of ! to / is passed over.
TEST_F(Pages, TheKeyLineNamesTheKeysThatEntryTakes) {
    const std::string& line = ::strs.STR_A[72];
    const std::string listed = line.substr(line.rfind(' ') + 1);
    EXPECT_NE(line.find("1-9"), std::string::npos) << line;
    EXPECT_NE(line.find(" ' "), std::string::npos) << line;
    for (int c = 33; c < 127; ++c) {
        if (std::isalnum(c)) continue;
        std::string s;
        // If the key is passed over, the four b's fill the entry and s starts with b; if it is
        // taken, one b is left over for clear_keys to remove.
        plat::fake::keys(std::string(1, static_cast<char>(c)) + "bbbb");
        OFFER(s);
        plat::clear_keys();
        const bool named = c == '\'' || listed.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(s[0] == c, named) << static_cast<char>(c);
    }
    for (char d = '0'; d <= '9'; ++d) {
        std::string s;
        plat::fake::keys(std::string(1, d) + "bbbb");
        OFFER(s);
        plat::clear_keys();
        EXPECT_EQ(s[0] == d, d != '0') << d;
    }
}
