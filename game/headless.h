#pragma once
// Games without anyone looking: a game started from settings held in memory, a seed and the
// rules of one program, played pass by pass with the key bytes pressed in each pass, and read
// when it stops. The set-up, the tick and the input stage are the programs' own; only the
// start-up checks and the menus are left out. Nothing is written unless asked: the settings
// file is neither written nor read back, and the recording stays in memory until
// save_recording. There is no back end unless the caller installs one.
//
// Both drawing layers mark the same cells as wall, so a game has the rules of the program
// named in its set-up whichever layer is linked; the screen in memory is that layer's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/settings.h"

namespace headless {

// How a game starts.
struct Setup {
    bool text = false;        // the rules of coiltxt (80 x 49 cells); otherwise those of coilgfx
    Config settings;          // the settings in force, values a settings file can hold
    uint32_t seed = 0;        // the game's chance: the fake clock stands at this millisecond at the
                              // start, and the game seeds itself from the clock as the programs do
    bool real_clock = false;  // the delays wait on the real clock, which also seeds the game;
                              // otherwise time passes only in the delays, and at once
    std::string folder = ".";  // where the strings file and the walls file are read
    std::string walls;         // another walls file (a path) for the level
    int16_t screen = 0;        // coilgfx: the mode the screen is open in, when the settings name
                         // another one (a resolution chosen on the menu waits for the next start)
    bool draw = true;  // the game is drawn on the screen in memory; otherwise the screen is
                       // closed after the set-up and every drawing is clipped away
    bool settings_file = false;  // the settings go through the settings file of folder at the
                                 // start, written and read back, as a game from the menu
    bool paused = false;     // left in its first pause, as the programs start a game; otherwise a
                             // key of no player's, read in the first pass, takes it out
    bool next_game = false;  // a later game of the same program run: nothing is reset, and what
                             // a game takes over from the one before stays
};

// How the game stands.
struct Outcome {
    uint32_t passes = 0;                                    // passes of the game loop
    uint32_t ticks = 0;                                     // the passes that ticked (not paused)
    bool ended = false;                                     // Esc, no room, or the end of a replay
    bool no_room = false;                                   // no room for a snake or for the food
    int16_t deaths[5] = {}, kills[5] = {}, length[5] = {};  // players 1..4
    bool alive[5] = {};
    bool operator==(const Outcome&) const = default;
};

// The settings file of folder as the programs read it (the message table of folder names it).
Config settings_of(const std::string& folder);

// Everything a game needs before its set-up, as the main menu leaves it: every room reset
// (unless next_game), the rules, the clock, the message table, the settings, the screen open
// and the arena sized for it.
void prepare(const Setup& s);
// prepare, then the game's own set-up.
void start(const Setup& s);
// The replay of a recording file of the program s.text names, from the start the recording
// holds; s gives the folder, the clock and the drawing. Refusals end the program as
// `--replay FILE` does (tests: plat::Failure).
void start_replay(const std::string& file, const Setup& s);

// One pass of the game loop: the tick, unless the game is paused, then the input stage with
// keys pressed meanwhile (bytes as the key queue holds them: an extended key is 0 and its code;
// a 0 at the end gets the code 0, and keys beyond the queue's room are lost as on the keyboard).
// False once the game has ended; an ended game plays no more passes.
bool pass(std::string_view keys = {});
// The two halves of a pass, for a caller that looks at the game between them: the tick
// (true when there was one), and the input stage with its keys.
bool tick_part();
void input_part(std::string_view keys = {});
// The game has ended: Esc, no room, or the end of a replay.
bool ended();
// Passes until n more have run or the game has ended; returns how many ran. keys(k) gives the
// bytes pressed in the k-th of them (0-based).
uint32_t run(uint32_t n);
template <class Keys>
uint32_t run(uint32_t n, Keys keys) {
    uint32_t k = 0;
    while (k < n && !ended()) pass(keys(k++));
    return k;
}

Outcome outcome();
// The arena as text, row by row: '#' wall, '.' free, '*' the food, '1'..'4' snakes with their
// heads as 'a'..'d' (a cell beyond the grid is wall).
std::vector<std::string> picture();
// Saves the recording of the game to the recording file in the current folder, as the end of
// a game does; false when it cannot be saved (a replay is never saved).
bool save_recording();
// The screen closed and the fake clock given up; the game's state stays to be read.
void finish();

}  // namespace headless
