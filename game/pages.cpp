#include "arena/arena.h"
#include "controls/controls.h"
#include "display/display.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "platform/keyboard.h"
#include "platform/pads.h"

namespace {

void label_num(const std::string& label, int16_t v) {
    WRT(label);
    WRTINT(v);
    WRTLN("");
}

// The word shown for a switch, cut to four characters.
std::string ST;
void label_flag(const std::string& label, bool on) {
    ST = (on ? STR_A[53] : STR_A[54]).substr(0, 4);
    WRT(label);
    WRT(ST);
    WRTLN("");
}

char read_menu_key() { return static_cast<char>(plat::readkey()); }

// The game controller that drives player p, beside the player's heading on the keys page.
void show_pad(int16_t p) {
    const int s = plat::pad_seat_of(p);
    if (s == 0) return;
    X = 160;
    WRT("controller " + std::to_string(s) + ": " + plat::pad_name(s));
}

// The keys page's next key into CH; false when a game controller came or went before one was
// pressed, and the page is to be drawn again.
bool read_keys_page_key() {
    const unsigned seen = plat::pad_changes();
    while (!plat::keypressed_wait(plat::KEY_WAIT_MS))
        if (plat::pad_changes() != seen) return false;
    CH = read_menu_key();
    return true;
}

}  // namespace

void PAGE_BOTS() {
    for (;;) {
        SHOWPAGE(33);
        LINE_VALUE(STR_A[36], 408, NOFBTS);
        WRTLN(STR_A[34]);
        CH = read_menu_key();
        if (CH == '1') NOFBTS = ASKINT('1', 0, 4);
        if (CH == '9') break;
    }
    CH = '?';
}

void PAGE_ARENA() {
    for (;;) {
        SHOWPAGE(41);
        LINE_VALUE(STR_A[42], 240, FLP_I);
        LINE_VALUE(STR_A[43], 240, ES);
        WRTLN(STR_A[34]);
        CH = read_menu_key();
        if (CH == '1') FLP_I = ASKINT('1', 0, 250);
        if (CH == '2' && !TEXTBUILD) ES = ASK_CELL_SIZE();
        if (CH == '9') break;
    }
    CH = '?';
}

void PAGE_KEYS() {
    static const int heading[5] = {0, 49, 50, 51, 73};
    for (;;) {
        SHOWPAGE(44);
        for (int k : {45, 46, 47, 48, 72, 34}) WRTLN(STR_A[k]);
        WRTLN("");
        for (int16_t p = 1; p <= 4; ++p) {
            WRT(STR_A[heading[p]]);
            show_pad(p);
            WRTLN("");
            SHOW_KEYS(KE[p]);
            if (p < 4) WRTLN("");
        }
        if (!read_keys_page_key()) continue;
        if (CH >= '1' && CH <= '4') OFFER(KE[CH - '0']);
        SCH();
        if (CH == '9') break;
    }
    CH = '?';
}

void PAGE_OPTIONS() {
    for (;;) {
        SHOWPAGE(52);
        label_num(STR_A[67], DHP);
        label_num(STR_A[68], DHHC);
        label_flag(STR_A[69], KMODE);
        label_num(STR_A[58], TNP);
        label_num(STR_A[59], IMP);
        label_num(STR_A[60], IMMC);
        label_flag(STR_A[61], TWALLS);
        label_flag(STR_A[62], KBUF);
        WRT("a. Relative control: ");
        WRT(RC ? "on" : "off");
        WRTLN("");
        WRTLN(STR_A[34]);
        CH = read_menu_key();
        switch (CH) {
        case '1': DHP = ASKINT('1', 0, 10); break;
        case '2': DHHC = ASKINT('2', 0, 1000); break;
        case '3': KMODE = !KMODE; break;
        case '4': TNP = ASKINT('4', 0, 10); break;
        case '5': IMP = ASKINT('5', 0, 10); break;
        case '6': IMMC = ASKINT('6', 0, 10000); break;
        case '7': TWALLS = !TWALLS; break;
        case '8': KBUF = !KBUF; break;
        case 'a': RC = !RC; break;
        default: break;
        }
        SCH();
        if (CH == '9') break;
    }
    CH = '?';
}

void PAGE_RESOLUTION() {
    for (;;) {
        SHOWPAGE(37);
        for (int k = 1; k <= 3; ++k) {
            WRT(STR_A[37 + k] + " ");
            WRT(RESCODE == k ? "*" : "");
            WRTLN("");
        }
        WRT("4. 1280x1024 ");
        WRT(RESCODE == 4 ? "*" : "");
        WRTLN("");
        WRTLN(STR_A[34]);
        CH = read_menu_key();
        if (CH >= '1' && CH <= '4') {
            RESCODE = static_cast<int16_t>(CH - '0');
            break;
        }
        if (CH == '9') break;
        REFUSE();
    }
    CH = '?';
}
