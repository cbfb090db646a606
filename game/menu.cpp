/*
 * Carries the program from its file checks through the menu to its end. Start-up loads the message
 * table, then the settings, and opens the screen; the menu then loops, each key changing the
 * shared settings in cfg or running a whole game, and the page is drawn afresh afterwards. The
 * settings reach their file when the menu is left with '9' or the program is closed, and a close
 * before start-up has succeeded leaves that file alone.
 */
#include "game/menu.h"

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
#include "game/hooks.h"
#include "game/loop.h"
#include "game/pages.h"
#include "game/prompts.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/dosfile.h"
#include "platform/keyboard.h"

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
    // Nothing is shown on this failure: a graphics screen is not open yet, as its mode comes from
    // the settings read next.
    if (STR_CR()) return false;
    rec::settings();
    if (!text_build) GRAPH_INIT();
    if (ONE_CR()) {
        WRTLN(strs.STR_A[MSG_DAMAGED_1]);
        WRTLN(strs.STR_A[MSG_DAMAGED_2]);
        WRTLN(strs.STR_A[MSG_DAMAGED_3]);
        plat::readkey();
        // A second key is waited for before CRASH, in bounded waits repeated until one comes.
        while (!plat::keypressed_wait(plat::KEY_WAIT_MS)) {}
        CRASH();
        return false;
    }
    // Set last, so that a close during the checks cannot write settings over the file.
    game.save_on_close = true;
    return true;
}

// Rescales the delay so that ticks times delay stays about equal: a delay of 50 at 20 ticks
// becomes 25 at 40. v must not be 0; the menu asks for 1 to 128.
void speed_change(int16_t v) {
    if (v == static_cast<int16_t>(cfg.NCYCLES)) return;
    const int32_t d = round_delay(static_cast<double>(cfg.FDEL) * cfg.NCYCLES / v);
    // A delay of 0 would stay 0 through every later rescaling, which multiplies it.
    cfg.FDEL = d == 0 ? 1 : d;
    cfg.NCYCLES = static_cast<uint16_t>(v);
    // Lets CORRECT_DELAY calibrate again, which the end screen of an earlier game had switched
    // off.
    game.FIRSTRUN = true;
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
        const std::string extra = net_hooks.menu_line ? net_hooks.menu_line() : "";
        if (!extra.empty()) WRTLN(extra);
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
        default:
            if (net_hooks.menu_key) net_hooks.menu_key(disp.CH);
            break;
        }
    }
}
