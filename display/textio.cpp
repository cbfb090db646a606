// Text output of numbers and the two keyboard readers, shared by both programs: they work only
// through WRT, DRAWCOLOR and the cursor, so each program's own WRT decides where text appears.
#include <string>

#include "arena/arena.h"
#include "display/display.h"
#include "game/game.h"
#include "platform/keyboard.h"

int16_t X = 0, Y = 0;
bool III = false;

void WRTINT(int16_t I) { WRT(std::to_string(I)); }

void WRTLNINT(int16_t I) {
    WRTINT(I);
    X = 8;
    Y = sat_add(Y, 10);
}

void READINT(int16_t& I) {
    const int16_t XP = X, YP = Y;
    std::string ST;
    do {
        CH = static_cast<char>(plat::readkey());
        if (CH >= '0' && CH <= '9') {
            WRT(std::string(1, CH));
            if (ST.size() < 255) ST += CH;
        }
        // An extended key: its code is read and dropped (none of them is 8 or 13).
        if (CH == 0) CH = static_cast<char>(plat::readkey());
        if (CH == 8) {
            // The whole entry goes: its digits are written over in black.
            DRAWCOLOR(0);
            X = XP;
            Y = YP;
            WRT(ST);
            ST.clear();
            X = XP;
            Y = YP;
            DRAWCOLOR(15);
        }
    } while (CH != 13);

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
