// The text cursor, text output of numbers and the two keyboard readers, shared by both programs:
// they work only through WRT, draw_color and the cursor, so each program's own WRT decides where
// text appears.
#include <string>

#include "draw/draw.h"
#include "platform/keyboard.h"
#include "platform/saturate.h"

DisplayState disp;

void reset_display() { disp = DisplayState{}; }

void INT() {
    disp.X = 8;
    disp.Y = 10;
}

void INT1(int16_t A, int16_t B) {
    disp.X = static_cast<int16_t>(A * 8);
    disp.Y = static_cast<int16_t>(B * 10);
}

void WRTINT(int16_t I) { WRT(std::to_string(I)); }

void WRTLNINT(int16_t I) {
    WRTINT(I);
    disp.X = 8;
    disp.Y = sat_add(disp.Y, 10);
}

void READINT(int16_t& I) {
    const int16_t XP = disp.X, YP = disp.Y;
    std::string ST;
    do {
        disp.CH = static_cast<char>(plat::readkey());
        if (disp.CH >= '0' && disp.CH <= '9') {
            WRT(std::string(1, disp.CH));
            if (ST.size() < 255) ST += disp.CH;
        }
        // An extended key: its code is read and dropped (none of them is 8 or 13).
        if (disp.CH == 0) disp.CH = static_cast<char>(plat::readkey());
        if (disp.CH == 8) {
            // The whole entry goes: its digits are written over in black.
            draw_color(0);
            disp.X = XP;
            disp.Y = YP;
            WRT(ST);
            ST.clear();
            disp.X = XP;
            disp.Y = YP;
            draw_color(15);
        }
    } while (disp.CH != plat::CH_ENTER);

    // A 32-bit conversion: anything above its range counts as 0; the low 16 bits are kept.
    int64_t v = 0;
    for (char d : ST) {
        v = v * 10 + (d - '0');
        if (v > INT32_MAX) {
            v = 0;
            break;
        }
    }
    I = static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF));
}

void READCH(char& C) {
    C = static_cast<char>(plat::readkey());
    WRT(std::string(1, C));
    if (C == 0) C = static_cast<char>(plat::readkey());
}
