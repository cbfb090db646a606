#pragma once
// Program flow: start-up, main menu, settings pages, the game loop and its key input.
#include <cstdint>
#include <string>

#include "platform/pads.h"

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

// Network play's hooks into the program flow (game/net/), installed by the programs that can
// play over a network. Each is empty otherwise, and a game then runs without them.
struct NetHooks {
    // Takes a command line of network play: true when it is one (a wrong one ends the program).
    bool (*arguments)(int argc, char** argv) = nullptr;
    // After start-up: the network role begins; true when it replaces the main menu (a client).
    bool (*run)() = nullptr;
    // A game has been set up, is about to take a pass's keys, has read them, has ended.
    void (*game_start)() = nullptr;
    void (*pass_keys)() = nullptr;
    void (*pass_done)() = nullptr;
    void (*game_end)() = nullptr;
    // The program is closing: saves a game under way as rec::save_closed does, and tells the
    // host's clients its end (the pass under way, then the game's end) before the program ends.
    void (*closing)() = nullptr;
    // A tick may leave out its delay (a client catching up with its host).
    bool (*skip_delay)() = nullptr;
    // The one player this program's keys and controllers drive (a client's seat), 0: any.
    int16_t (*own_player)() = nullptr;
    // Who drives player p, for the keys page (a remote player, or the keyboard while hosting);
    // empty where the page says nothing more.
    std::string (*driver)(int16_t p) = nullptr;
    // A line the end screen adds before its last one; empty: none.
    std::string (*end_note)() = nullptr;
    // Network play's state back to its program-start values (reset_all).
    void (*reset)() = nullptr;
};
extern NetHooks net_hooks;

// The body of every program's main (coilgfx, coiltxt, coilweb): the program named, the
// recording of `--replay FILE` loaded, its back end installed, start-up, then the main menu, the
// replay or the network role, and the screen left. Returns the exit status: 1 when start-up
// failed its file checks. `--help` and `--version` print the usage line or the version and
// return 0 at once; any other command line ends the program with the usage line and status 1.
int run_program(const char* name, bool text, void (*install)(), int argc, char** argv);
// Start-up up to the main menu; false when the program is to end (damaged files).
bool startup();
// The arena size for the next game, from the screen and the cell size.
void arena_size();
void main_menu();
void SHOWPAGE(int k);
int16_t ASKINT(char d, int16_t lo, int16_t hi);
// The refusal on the command line: the not-allowed message, one key, and the line erased.
void refuse();
void speed_change(int16_t v);
// A delay worked out in floating point, rounded to the nearest whole number (halves to even)
// and held within what FDEL can store: a hand-edited settings file may hold any delay.
int32_t round_delay(double d);

void page_bots();
void page_arena();
void page_keys();
void page_options();
void page_resolution();

// One game from the main menu's key '1': play, the recording saved, the end screen.
void run_game();
// The set-up and the passes of the loop until the game ends.
void play();
void game_setup();
void tick();
void input_stage();
void CORRECT_DELAY();
void end_screen();

// Program-start values of the program flow.
void reset_game();
// Returns every room's state to its program-start values.
void reset_all();

// The player closed the window (or the terminal went away): a game under way is saved to
// last.rec as one ended by Esc, then quit as from the main menu, settings written unless
// start-up is still checking the data files. A hangup signal of the terminal saves the game
// but not the settings.
void close_requested(bool hangup);
// The arena page's cell-size prompt: accepted from screen width / 80 to screen height / 10.
int16_t ask_cell_size();
// A label and its value on one line; in coilgfx the value stands at pixel column x.
void line_value(const std::string& label, int16_t x, int16_t v);
// What the game controllers need to know of the players: the human slots and their keys.
const plat::PadPlayers& pad_players();
