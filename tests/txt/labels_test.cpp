// Values on the menus of coiltxt, which follow their labels directly.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "platform/fake/fake.h"
#include "platform/textscreen.h"
#include "tests/support/game_fixture.h"

using Labels = GameFixture;

TEST_F(Labels, AValueStandsOneBlankAfterItsLabel) {
    const struct {
        std::function<void()> page;
        int row, line, value;
    } cases[] = {
        {MAIN_MENU, 2, 19, NUMP},  {MAIN_MENU, 3, 20, NCYCLES}, {PAGE_BOTS, 1, 36, NOFBTS},
        {PAGE_ARENA, 1, 42, FLP_I}, {PAGE_ARENA, 2, 43, ES},
    };
    for (const auto& c : cases) {
        plat::fake::keys("9");
        c.page();
        const std::string label = STR_A[c.line];
        const std::string shown = label + std::to_string(c.value);
        EXPECT_EQ(plat::txt::row_text(c.row).substr(0, shown.size() + 1), shown + " ")
            << "line " << c.line;
        EXPECT_EQ(label.back(), ' ') << "line " << c.line;
    }
}
