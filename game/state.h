#pragma once
// The program flow's state, and the reset of every room.
#include <cstdint>
#include <string>

// The program flow's state: start-up and the menus, then the game loop and its key input.
struct GameState {
    bool FIRSTRUN = false;  // calibrate FDEL during the next game
    std::string S;          // working directory
    // The number last typed at a prompt (the game's CHECK, whose bare name clashes with the
    // test framework's macros).
    int16_t CHECK_NUM = 0;
    bool CHK = false;  // it was in range
    std::string SSCR;  // the line of a page file being shown
    int16_t SC = 0;    // its line counter
    // The settings are saved when the window is closed only once the data files are checked.
    bool save_on_close = false;

    bool PAUSE = false;  // the game is paused
    bool BBLL = false;   // the pass has just left the pause
    std::string DDD;     // key queue of the game, oldest first
    std::string QQQ;     // keys selected in this pass
    char CH1 = 0;        // the key being read
    uint8_t ORDER[5]{};  // move order of this tick: players of the selected keys
    int32_t CNT01 = 0;   // ticks counted in the current second of the clock
    uint16_t TH = 0, TM = 0, TS = 0, TS100 = 0;  // last clock reading
    uint16_t TSO = 0;                            // the second in which the current count began
    bool DFLAG = false;  // this second began at the start or a resume: its count is not used
};
extern GameState game;

// Program-start values of the program flow.
void reset_game();
// Returns every room's state to its program-start values.
void reset_all();
