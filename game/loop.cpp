#include <algorithm>

#include "arena/arena.h"
#include "bot_new2/bots.h"
#include "display/display.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "game/record.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace {

// The highest player whose key string holds c, 0 when none does.
uint8_t owner(char c) {
    uint8_t p = 0;
    for (uint8_t j = 1; j <= 4; ++j)
        if (KE[j].find(c) != std::string::npos) p = j;
    return p;
}

}  // namespace

void GAME_SETUP() {
    CLR(0);
    for (int i = 1; i <= 4; ++i) FRAGI[i] = DEATHI[i] = 0;
    // A replay writes nothing and takes its settings from the recording.
    if (!rec::replaying()) SCH();
    for (int i = 1; i <= 4; ++i) HCI[i] = static_cast<int16_t>(HL ? CI[i] + 8 : CI[i]);
    EXT = false;
    BBLL = false;
    for (int i = 1; i <= 4; ++i) IMI[i] = false;
    PAUSE = true;
    // The settings are read again here (a replay takes them from its recording). Reading them
    // corrects the cell size against a resolution chosen on the menu, which the screen gets only
    // at the next start: the arena is sized again for the screen that is open, and the grid is
    // cleared as far as either size reaches.
    const int16_t hm = HM, vm = VM;
    rec::settings();
    if (!rec::replaying()) ARENA_SIZE();
    for (int x = 0; x < std::max(hm, HM); ++x)
        for (int y = 0; y < std::max(vm, VM); ++y) MAP[x][y] = 0;
    rec::seed_random();
    rec::lay_walls();
    if (!TEXTBUILD) {
        if (TWALLS) {
            FRAME(0, 0, static_cast<int16_t>(HM - 1), static_cast<int16_t>(VM - 1));
        } else {
            WALL(0, 0, HM - 1, 0);
            WALL(0, 0, 0, VM - 1);
            WALL(HM - 1, VM - 1, HM - 1, 0);
            WALL(HM - 1, VM - 1, 0, HM - 1);
        }
    }
    III = false;
    for (int i = 1; i <= 4; ++i) {
        NV[i] = 3;
        DI[i] = 1;
        NI[i] = 1;
    }
    GENERATE_MAP();
    BOT_PRECALC();
    TD = false;
    for (int16_t i = 1; i <= NUMP; ++i) PLACESNK(i);
    for (int i = 1; i <= 4; ++i) LI[i] = i <= NUMP;
    for (int i = 1; i <= 4; ++i) WX[i] = -1;
    PRISE();
    PDATA();
    plat::gettime(TH, TM, TS, TS100);
    TSO = TS;
    DFLAG = true;
    if (TEXTBUILD) FRAME(1, 1, HM, VM);
    // The queues never grow past 255 keys, so a game appends to them without allocating.
    DDD.clear();
    DDD.reserve(256);
    QQQ.clear();
    QQQ.reserve(256);
    rec::begin();
}

void CORRECT_DELAY() {
    ++CNT01;
    plat::gettime(TH, TM, TS, TS100);
    if (TS != TSO) {
        TSO = TS;
        // A speed of 0 ticks a second (read from a short settings file) has no delay to aim at.
        if (FIRSTRUN && NCYCLES > 0)
            FDEL = std::clamp(ROUND_DELAY(static_cast<double>(FDEL) * CNT01 / NCYCLES), 1,
                              plat::MAX_DELAY);
        CNT01 = 0;
        DFLAG = false;
    } else if (DFLAG) {
        CNT01 = NCYCLES - 1;
    }
}

void TICK() {
    CORRECT_DELAY();
    for (int16_t i = 1; i <= NOFBTS; ++i) {
        if (!LI[i] && i <= NUMP) {
            PLACESNK(i);
            LI[i] = true;
            NI[i] = 3;
        }
    }
    for (int i = 1; i <= NUMP; ++i) {
        if (COUNTER[i] > 0) --COUNTER[i];
        if (IMC[i] > 0 && --IMC[i] == 0) IMI[i] = false;
        if (DHC[i] > 0 && --DHC[i] == 0) DHEAD[i] = false;
    }
    for (int i = 1; i <= 4; ++i) {
        MOVED[i] = false;
        ORDER[i] = 0;
    }
    for (std::size_t k = 1; k <= QQQ.size(); ++k) ORDER[k] = owner(QQQ[k - 1]);
    for (int h = 1; h <= NUMP; ++h) {
        int16_t p = ORDER[h];
        if (p < 1 || p > 4) continue;
        if (LI[p]) {
            MOV(p);
        } else if (p <= NUMP && COUNTER[p] == 0) {
            PLACESNK(p);
            LI[p] = true;
        }
    }
    for (int16_t i = 1; i <= 4; ++i)
        if (LI[i] && !MOVED[i]) MOV(i);
    for (int i = 1; i <= 4; ++i) {
        if (LI[i] && PIX[i][1] == XPI[1] && PIY[i][1] == YPI[1]) {
            PRISE();
            PRII[i] = true;
        }
    }
    PRISE1();
    // A hand-edited delay beyond what a delay can take waits the longest one.
    plat::delay(static_cast<uint16_t>(std::clamp<int32_t>(FDEL, 0, plat::MAX_DELAY)));
}

void END_SCREEN() {
    FIRSTRUN = false;
    DRAWCOLOR(15);
    CLR(1);
    if (!TD) {
        for (int16_t i = 1; i <= NUMP; ++i) {
            WRTINT(i);
            WRT(STR_A[63]);
            WRTINT(DEATHI[i]);
            WRT(STR_A[64]);
            WRTINT(FRAGI[i]);
            WRTLN(STR_A[65]);
        }
    } else {
        WRTLN(STR_A[70]);
        WRTLN(STR_A[71]);
    }
    WRTLN(STR_A[66]);
    uint8_t c;
    do {
        c = plat::readkey();
        if (c == 0) c = plat::readkey();
    } while (c != 13);
}

void PLAY() {
    GAME_SETUP();
    plat::set_pad_in_game(true);
    do {
        if (!PAUSE) TICK();
        INPUT_STAGE();
    } while (!EXT);
    plat::set_pad_in_game(false);
}

void GAME() {
    PLAY();
    rec::save();
    END_SCREEN();
}
