// Values on the menus of coiltxt, which follow their labels directly.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/settings.h"
#include "files/strings.h"
#include "game/menu.h"
#include "game/pages.h"
#include "platform/fake/fake.h"
#include "platform/textscreen.h"
#include "tests/support/game_fixture.h"

using Labels = GameFixture;

// Each page runs on a queued key, then its row is compared with the label and the number joined
// directly, so the one blank between them has to come from the string in STR_A.
TEST_F(Labels, AValueStandsOneBlankAfterItsLabel) {
    const struct {
        std::function<void()> page;
        int row, line, value;
    } cases[] = {
        {main_menu, 2, 19, ::cfg.NUMP},   {main_menu, 3, 20, ::cfg.NCYCLES},
        {page_bots, 1, 36, ::cfg.NOFBTS}, {page_arena, 1, 42, ::cfg.FLP_I},
        {page_arena, 2, 43, ::cfg.ES},
    };
    for (const auto& c : cases) {
        plat::fake::keys("9");
        c.page();
        const std::string label = ::strs.STR_A[c.line];
        const std::string shown = label + std::to_string(c.value);
        // One character more than the expected text is compared, so a value of 4 shown as 40 would
        // fail.
        EXPECT_EQ(plat::txt::row_text(c.row).substr(0, shown.size() + 1), shown + " ")
            << "line " << c.line;
        EXPECT_EQ(label.back(), ' ') << "line " << c.line;
    }
}
