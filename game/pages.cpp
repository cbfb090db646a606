#include "game/pages.h"

#include "arena/arena.h"
#include "controls/controls.h"
#include "draw/draw.h"
#include "files/messages.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/hooks.h"
#include "game/prompts.h"
#include "platform/keyboard.h"
#include "platform/pads.h"

namespace {

void label_num(const std::string& label, int16_t v) {
    WRT(label);
    WRTINT(v);
    WRTLN("");
}

void label_flag(const std::string& label, bool on) {
    // The word shown for a switch, cut to four characters.
    const std::string ST = (on ? strs.STR_A[MSG_ON] : strs.STR_A[MSG_OFF]).substr(0, 4);
    WRT(label);
    WRT(ST);
    WRTLN("");
}

char read_menu_key() { return static_cast<char>(plat::readkey()); }

// The game controller that drives player p, beside the player's heading on the keys page, by
// the number its player lights show.
void show_pad(int16_t p) {
    const int s = plat::pad_seat_of(p);
    if (s == 0) return;
    disp.X = 160;
    WRT("controller " + std::to_string(plat::pad_light(s)) + ": " + plat::pad_name(s));
}

// The controllers that drive nobody, on the free line below the players: those beyond the
// human players by name, then those plugged in while every seat was taken.
// Network play's connections that drive nobody follow them.
void show_waiting_pads() {
    std::string text;
    for (int s = 1; s <= plat::PAD_SEATS; ++s)
        if (plat::pad_waiting(s)) text += std::string(text.empty() ? "" : ", ") + plat::pad_name(s);
    if (const int n = plat::pads_unseated())
        text += (text.empty() ? "" : ", ") + std::to_string(n) + " more";
    if (!text.empty()) text = "controllers waiting: " + text;
    const std::string watching = net_hooks.driver ? net_hooks.driver(0) : "";
    if (!watching.empty()) text += (text.empty() ? "" : "; ") + watching;
    if (text.empty()) return;
    // One line of the screen: the page's box starts on the next.
    if (text.size() > 80) text = text.substr(0, 77) + "...";
    WRTLN("");
    WRT(text);
}

// A remote player, or the keyboard, beside the heading of a player it drives (network play).
void show_driver(int16_t p) {
    if (!net_hooks.driver) return;
    const std::string d = net_hooks.driver(p);
    if (d.empty()) return;
    // coilgfx puts it at a column of its own; the text screen writes on from the heading.
    disp.X = 160;
    WRT(text_build ? "  " + d : d);
}

// The keys page's next key into CH; false when a game controller came or went before one was
// pressed, and the page is to be drawn again.
bool read_keys_page_key() {
    const unsigned seen = plat::pad_changes();
    while (!plat::keypressed_wait(plat::KEY_WAIT_MS))
        if (plat::pad_changes() != seen) return false;
    disp.CH = read_menu_key();
    return true;
}

}  // namespace

void page_bots() {
    for (;;) {
        SHOWPAGE(MSG_PAGE_BOTS);
        line_value(strs.STR_A[MSG_NOFBTS], 408, cfg.NOFBTS);
        WRTLN(strs.STR_A[MSG_PAGE_FOOT]);
        disp.CH = read_menu_key();
        if (disp.CH == '1') cfg.NOFBTS = ASKINT('1', 0, 4);
        if (disp.CH == '9') break;
    }
    disp.CH = '?';
}

void page_arena() {
    for (;;) {
        SHOWPAGE(MSG_PAGE_ARENA);
        line_value(strs.STR_A[MSG_FLP_I], 240, cfg.FLP_I);
        line_value(strs.STR_A[MSG_ES], 240, cfg.ES);
        WRTLN(strs.STR_A[MSG_PAGE_FOOT]);
        disp.CH = read_menu_key();
        if (disp.CH == '1') cfg.FLP_I = ASKINT('1', 0, 250);
        if (disp.CH == '2' && !text_build) cfg.ES = ask_cell_size();
        if (disp.CH == '9') break;
    }
    disp.CH = '?';
}

void page_keys() {
    static const int heading[5] = {0, MSG_KEYS_PLAYER1, MSG_KEYS_PLAYER2, MSG_KEYS_PLAYER3,
                                   MSG_KEYS_PLAYER4};
    for (;;) {
        SHOWPAGE(MSG_PAGE_KEYS);
        for (int k : {MSG_KEYS_1, MSG_KEYS_2, MSG_KEYS_3, MSG_KEYS_4, MSG_KEYS_5, MSG_PAGE_FOOT})
            WRTLN(strs.STR_A[k]);
        WRTLN("");
        for (int16_t p = 1; p <= 4; ++p) {
            WRT(strs.STR_A[heading[p]]);
            show_pad(p);
            show_driver(p);
            WRTLN("");
            SHOW_KEYS(cfg.KE[p]);
            if (p < 4) WRTLN("");
        }
        show_waiting_pads();
        if (!read_keys_page_key()) continue;
        if (disp.CH >= '1' && disp.CH <= '4') {
            plat::set_text_entry(true);
            OFFER(cfg.KE[disp.CH - '0']);
            plat::set_text_entry(false);
        }
        SCH();
        if (disp.CH == '9') break;
    }
    disp.CH = '?';
}

void page_options() {
    for (;;) {
        SHOWPAGE(MSG_PAGE_OPTIONS);
        label_num(strs.STR_A[MSG_DHP], cfg.DHP);
        label_num(strs.STR_A[MSG_DHHC], cfg.DHHC);
        label_flag(strs.STR_A[MSG_KMODE], cfg.KMODE);
        label_num(strs.STR_A[MSG_TNP], cfg.TNP);
        label_num(strs.STR_A[MSG_IMP], cfg.IMP);
        label_num(strs.STR_A[MSG_IMMC], cfg.IMMC);
        label_flag(strs.STR_A[MSG_TWALLS], cfg.TWALLS);
        label_flag(strs.STR_A[MSG_KBUF], cfg.KBUF);
        WRT("a. Relative control: ");
        WRT(cfg.RC ? "on" : "off");
        WRTLN("");
        WRTLN(strs.STR_A[MSG_PAGE_FOOT]);
        disp.CH = read_menu_key();
        switch (disp.CH) {
        case '1': cfg.DHP = ASKINT('1', 0, 10); break;
        case '2': cfg.DHHC = ASKINT('2', 0, 1000); break;
        case '3': cfg.KMODE = !cfg.KMODE; break;
        case '4': cfg.TNP = ASKINT('4', 0, 10); break;
        case '5': cfg.IMP = ASKINT('5', 0, 10); break;
        case '6': cfg.IMMC = ASKINT('6', 0, 10000); break;
        case '7': cfg.TWALLS = !cfg.TWALLS; break;
        case '8': cfg.KBUF = !cfg.KBUF; break;
        case 'a': cfg.RC = !cfg.RC; break;
        default: break;
        }
        SCH();
        if (disp.CH == '9') break;
    }
    disp.CH = '?';
}

void page_resolution() {
    static const int label[4] = {0, MSG_RESOLUTION_1, MSG_RESOLUTION_2, MSG_RESOLUTION_3};
    for (;;) {
        SHOWPAGE(MSG_PAGE_RESOLUTION);
        for (int k = 1; k <= 3; ++k) {
            WRT(strs.STR_A[label[k]] + " ");
            WRT(cfg.RESCODE == k ? "*" : "");
            WRTLN("");
        }
        WRT("4. 1280x1024 ");
        WRT(cfg.RESCODE == 4 ? "*" : "");
        WRTLN("");
        WRTLN(strs.STR_A[MSG_PAGE_FOOT]);
        disp.CH = read_menu_key();
        if (disp.CH >= '1' && disp.CH <= '4') {
            cfg.RESCODE = static_cast<int16_t>(disp.CH - '0');
            break;
        }
        if (disp.CH == '9') break;
        refuse();
    }
    disp.CH = '?';
}
