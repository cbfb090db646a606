#include "arena/arena.h"
#include "bot_new2/bots.h"
#include "display/display.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "game/record.h"
#include "platform/keyboard.h"

bool FIRSTRUN;
std::string S;
char CH;
int16_t CHECK;
bool CHK;

bool PAUSE, BBLL;
std::string DDD;
std::string QQQ;
char CH1;
uint8_t ORDER[5];
int32_t CNT01;
uint16_t TH, TM, TS, TS100, TSO;
bool DFLAG;

void reset_game() {
    FIRSTRUN = false;
    S.clear();
    CH = 0;
    CHECK = 0;
    CHK = false;
    PAUSE = BBLL = false;
    DDD.clear();
    QQQ.clear();
    CH1 = 0;
    for (auto& o : ORDER) o = 0;
    CNT01 = 0;
    TH = TM = TS = TS100 = TSO = 0;
    DFLAG = false;
}

void reset_all() {
    reset_strings();
    reset_settings();
    reset_arena();
    reset_bots();
    reset_game();
    rec::reset();
    X = Y = 0;
    III = false;
    plat::clear_keys();
}
