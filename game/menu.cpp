#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/check.h"
#include "files/messages.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "game/record.h"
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
    plat::readkey();
    INT1(3, 46);
    erase_prompt();
}

void close_requested(bool hangup) {
    // A game under way is saved as if it had ended with Esc where it stands.
    if (net_hooks.closing) net_hooks.closing();
    else rec::save_closed();
    // A replay runs on the recording's settings, which are not the player's to keep; a hangup
    // ends the program as the other signals do, without writing them.
    if (hangup || !game.save_on_close || rec::replaying()) return;
    graph_done();
    SCH();
}

bool startup() {
    if (text_build) GRAPH_INIT();
    game.FIRSTRUN = true;
    game.S = plat::enter_current_dir();
    load_spath();
    DECODE_SPATH();
    READ_STRINGS();
    if (STR_CR()) return false;
    rec::settings();
    if (!text_build) GRAPH_INIT();
    if (ONE_CR()) {
        WRTLN(strs.STR_A[MSG_DAMAGED_1]);
        WRTLN(strs.STR_A[MSG_DAMAGED_2]);
        WRTLN(strs.STR_A[MSG_DAMAGED_3]);
        plat::readkey();
        while (!plat::keypressed_wait(plat::KEY_WAIT_MS)) {}
        CRASH();
        return false;
    }
    game.save_on_close = true;
    return true;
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

int32_t round_delay(double d) {
    // nearbyint rounds halves to even in the default rounding mode.
    const double r = std::nearbyint(d);
    return static_cast<int32_t>(std::clamp(r, double{INT32_MIN}, double{INT32_MAX}));
}

int16_t ASKINT(char d, int16_t lo, int16_t hi) {
    return ask(d, [lo, hi](int16_t v) { return lo <= v && v <= hi; });
}

void speed_change(int16_t v) {
    if (v == static_cast<int16_t>(cfg.NCYCLES)) return;
    const int32_t d = round_delay(static_cast<double>(cfg.FDEL) * cfg.NCYCLES / v);
    cfg.FDEL = d == 0 ? 1 : d;
    cfg.NCYCLES = static_cast<uint16_t>(v);
    game.FIRSTRUN = true;
}

void arena_size() {
    if (text_build) {
        arena.HM = 80;
        arena.VM = 49;
    } else {
        arena.HM = static_cast<int16_t>((max_x() + 1) / cfg.ES);
        arena.VM = static_cast<int16_t>((max_y() - 10) / cfg.ES);
        // Large cells at 1280 x 1024 would give more rows than the grid holds, and the small
        // cells of 640 x 480, kept when that resolution waits for the next start, more columns.
        if (arena.VM > MAPH_GFX) arena.VM = MAPH_GFX;
        if (arena.HM > MAPW_GFX) arena.HM = MAPW_GFX;
    }
}

void main_menu() {
    for (;;) {
        arena_size();
        SHOWPAGE(MSG_PAGE_MAIN);
        WRTLN(strs.STR_A[MSG_MENU_LINE]);
        line_value(strs.STR_A[MSG_MENU_NUMP], 190, cfg.NUMP);
        line_value(strs.STR_A[MSG_MENU_NCYCLES], 190, static_cast<int16_t>(cfg.NCYCLES));
        for (int k = MSG_MENU_ITEMS_FIRST; k <= MSG_MENU_ITEMS_LAST; ++k) WRTLN(strs.STR_A[k]);
        WRTLN("");
        WRTLN("");
        for (int k = MSG_MENU_TAIL_FIRST; k <= MSG_MENU_TAIL_LAST; ++k) WRTLN(strs.STR_A[k]);
        disp.CH = static_cast<char>(plat::readkey());
        switch (disp.CH) {
        case '1': run_game(); break;
        case '2': cfg.NUMP = ASKINT('2', 1, 4); break;
        case '3': speed_change(ASKINT('3', 1, 128)); break;
        case '4': page_bots(); break;
        case '5': page_arena(); break;
        case '6': page_keys(); break;
        case '7': page_options(); break;
        case '8': page_resolution(); break;
        case '9':
            graph_done();
            SCH();
            return;
        default: break;
        }
    }
}

int16_t ask_cell_size() {
    const double w = max_x() + 1, h = max_y() + 1;
    return ask('2', [w, h](int16_t v) { return w / 80 <= v && v <= h / 10; });
}
