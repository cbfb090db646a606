/*
 * Shows pages and asks for numbers through the shared game and disp state. ASKINT and
 * ask_cell_size differ in the test they hand to ask, which reads into game.CHECK_NUM and calls
 * refuse after each value that fails.
 */
#include "game/prompts.h"

#include <functional>

#include "draw/draw.h"
#include "files/messages.h"
#include "files/strings.h"
#include "game/state.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"

namespace {

// ASKINT's loop with its own test of the typed value.
int16_t ask(char d, const std::function<bool(int16_t)>& allowed) {
    for (;;) {
        INT1(3, 46);
        WRT(strs.STR_A[MSG_PROMPT] + d + ": ");
        READINT(game.CHECK_NUM);
        if (allowed(game.CHECK_NUM)) {
            game.CHK = true;
            return game.CHECK_NUM;
        }
        refuse();
        game.CHK = false;
    }
}

}  // namespace

void line_value(const std::string& label, int16_t x, int16_t v) {
    WRT(label);
    disp.X = x;
    WRTINT(v);
    WRTLN("");
}

void refuse() {
    INT1(3, 46);
    erase_prompt();
    WRTLN(strs.STR_A[MSG_NOT_ALLOWED]);
    // Holds the message until a key is pressed; the line is then erased for the next prompt.
    plat::readkey();
    INT1(3, 46);
    erase_prompt();
}

void SHOWPAGE(int k) {
    CLR(1);
    plat::TextIn f;
    f.open(strs.STR_A[k]);
    for (game.SC = 1; game.SC <= 50; ++game.SC) {
        game.SSCR = f.readln();
        WRTLN(game.SSCR);
    }
    gotoxy(1, 1);
    f.close();
    INT();
}

int16_t ASKINT(char d, int16_t lo, int16_t hi) {
    return ask(d, [lo, hi](int16_t v) { return lo <= v && v <= hi; });
}

int16_t ask_cell_size() {
    // Doubles keep the bounds unrounded: a 1366 by 768 screen gives 17.075 and 76.8, so 18 to 76
    // are accepted.
    const double w = max_x() + 1, h = max_y() + 1;
    return ask('2', [w, h](int16_t v) { return w / 80 <= v && v <= h / 10; });
}
