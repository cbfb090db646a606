#pragma once
// Program flow: start-up, main menu, settings pages, the game loop and its key input.
#include <cstdint>
#include <string>

#include "platform/pads.h"

extern bool FIRSTRUN;     // calibrate FDEL during the next game
extern std::string S;     // working directory
extern char CH;           // last menu key
extern int16_t CHECK;     // last number typed at a prompt
extern bool CHK;          // it was in range

extern bool PAUSE, BBLL;
extern std::string DDD;   // key queue of the game, oldest first
extern std::string QQQ;   // keys selected in this pass
extern char CH1;
extern uint8_t ORDER[5];
extern int32_t CNT01;
extern uint16_t TH, TM, TS, TS100, TSO;
extern bool DFLAG;

// Start-up up to the main menu; false when the program is to end (damaged files).
bool STARTUP();
// The arena size for the next game, from the screen and the cell size.
void ARENA_SIZE();
void MAIN_MENU();
void SHOWPAGE(int k);
int16_t ASKINT(char d, int16_t lo, int16_t hi);
// The refusal on the command line: the not-allowed message, one key, and the line erased.
void REFUSE();
void SPEED_CHANGE(int16_t v);
// A delay worked out in floating point, rounded to the nearest whole number (halves to even)
// and held within what FDEL can store: a hand-edited settings file may hold any delay.
int32_t ROUND_DELAY(double d);

void PAGE_BOTS();
void PAGE_ARENA();
void PAGE_KEYS();
void PAGE_OPTIONS();
void PAGE_RESOLUTION();

// One game from the main menu's key '1': PLAY, the recording saved, the end screen.
void GAME();
// The set-up and the passes of the loop until the game ends.
void PLAY();
void GAME_SETUP();
void TICK();
void INPUT_STAGE();
void CORRECT_DELAY();
void END_SCREEN();

void reset_game();
// Returns every room's state to its program-start values.
void reset_all();

// Page file being shown and its line counter.
extern std::string SSCR;
extern int16_t SC;
// The player closed the window: quit as from the main menu, settings written unless start-up
// is still checking the data files.
void CLOSE_REQUESTED();
// The arena page's cell-size prompt: accepted from screen width / 80 to screen height / 10.
int16_t ASK_CELL_SIZE();
// A label and its value on one line; in coilgfx the value stands at pixel column x.
void LINE_VALUE(const std::string& label, int16_t x, int16_t v);
// What the game controllers need to know of the players: the human slots and their keys.
const plat::PadPlayers& pad_players();
