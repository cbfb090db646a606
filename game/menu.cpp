#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "arena/arena.h"
#include "display/display.h"
#include "files/check.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "game/record.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"

std::string SSCR;
int16_t SC;

namespace {

// The settings are saved when the window is closed only once they have been checked.
bool save_on_close = false;

// ASKINT's loop with its own test of the typed value.
int16_t ask(char d, const std::function<bool(int16_t)>& allowed) {
    for (;;) {
        INT1(3, 46);
        WRT(STR_A[31] + d + ": ");
        READINT(CHECK);
        if (allowed(CHECK)) {
            CHK = true;
            return CHECK;
        }
        REFUSE();
        CHK = false;
    }
}

}  // namespace

void LINE_VALUE(const std::string& label, int16_t x, int16_t v) {
    WRT(label);
    X = x;
    WRTINT(v);
    WRTLN("");
}

void REFUSE() {
    INT1(3, 46);
    ERASE_PROMPT();
    WRTLN(STR_A[32]);
    plat::readkey();
    INT1(3, 46);
    ERASE_PROMPT();
}

void CLOSE_REQUESTED() {
    // A replay runs on the recording's settings, which are not the player's to keep.
    if (!save_on_close || rec::replaying()) return;
    GRAPH_DONE();
    SCH();
}

bool STARTUP() {
    if (TEXTBUILD) GRAPH_INIT();
    FIRSTRUN = true;
    S = plat::enter_current_dir();
    LOAD_SPATH();
    DECODE_SPATH();
    READ_STRINGS();
    if (STR_CR()) return false;
    rec::settings();
    if (!TEXTBUILD) GRAPH_INIT();
    if (ONE_CR()) {
        WRTLN(STR_A[13]);
        WRTLN(STR_A[14]);
        WRTLN(STR_A[16]);
        plat::readkey();
        while (!plat::keypressed_wait(20)) {
        }
        CRASH();
        return false;
    }
    save_on_close = true;
    return true;
}

void SHOWPAGE(int k) {
    CLR(1);
    plat::TextIn f;
    f.open(STR_A[k]);
    for (SC = 1; SC <= 50; ++SC) {
        SSCR = f.readln();
        WRTLN(SSCR);
    }
    if (TEXTBUILD) GOTOXY(1, 1);
    f.close();
    INT();
}

int32_t ROUND_DELAY(double d) {
    // nearbyint rounds halves to even in the default rounding mode.
    const double r = std::nearbyint(d);
    return static_cast<int32_t>(std::clamp(r, double{INT32_MIN}, double{INT32_MAX}));
}

int16_t ASKINT(char d, int16_t lo, int16_t hi) {
    return ask(d, [lo, hi](int16_t v) { return lo <= v && v <= hi; });
}

void SPEED_CHANGE(int16_t v) {
    if (v == static_cast<int16_t>(NCYCLES)) return;
    const int32_t d = ROUND_DELAY(static_cast<double>(FDEL) * NCYCLES / v);
    FDEL = d == 0 ? 1 : d;
    NCYCLES = static_cast<uint16_t>(v);
    FIRSTRUN = true;
}

void ARENA_SIZE() {
    if (TEXTBUILD) {
        HM = 80;
        VM = 49;
    } else {
        HM = static_cast<int16_t>((GETMAXX() + 1) / ES);
        VM = static_cast<int16_t>((GETMAXY() - 10) / ES);
        // Large cells at 1280 x 1024 would give more rows than the grid holds.
        if (VM > MAPH_GFX) VM = MAPH_GFX;
    }
}

void MAIN_MENU() {
    for (;;) {
        ARENA_SIZE();
        SHOWPAGE(17);
        if (!TEXTBUILD) FILLCOLOR(0);
        WRTLN(STR_A[18]);
        LINE_VALUE(STR_A[19], 190, NUMP);
        LINE_VALUE(STR_A[20], 190, static_cast<int16_t>(NCYCLES));
        for (int k = 21; k <= 27; ++k) WRTLN(STR_A[k]);
        WRTLN("");
        WRTLN("");
        for (int k = 28; k <= 30; ++k) WRTLN(STR_A[k]);
        CH = static_cast<char>(plat::readkey());
        switch (CH) {
        case '1': GAME(); break;
        case '2': NUMP = ASKINT('2', 1, 4); break;
        case '3': SPEED_CHANGE(ASKINT('3', 1, 128)); break;
        case '4': PAGE_BOTS(); break;
        case '5': PAGE_ARENA(); break;
        case '6': PAGE_KEYS(); break;
        case '7': PAGE_OPTIONS(); break;
        case '8': PAGE_RESOLUTION(); break;
        case '9':
            if (!TEXTBUILD) GRAPH_DONE();
            SCH();
            return;
        default: break;
        }
    }
}

int16_t ASK_CELL_SIZE() {
    const double w = GETMAXX() + 1, h = GETMAXY() + 1;
    return ask('2', [w, h](int16_t v) { return w / 80 <= v && v <= h / 10; });
}
