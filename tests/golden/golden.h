#pragma once
// The golden games: a handful of scripted games of both programs whose recordings, with the
// state each one ended in, are kept in tests/golden. Replaying a recording must end exactly as
// its NAME.txt says; `make golden` records them all again when a change of the rules is meant.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "files/settings.h"

namespace golden {

struct Game {
    const char* name;           // NAME.rec and NAME.txt in the golden folder
    bool text;                  // a game of coiltxt
    uint32_t start_ms;          // the fake clock at the start, which seeds the game
    uint32_t length_ms;         // when Esc is pressed
    uint32_t script_seed;       // draws the human players' keys
    bool pauses;                // someone pauses now and then
    void (*settings)(Config&);  // changes to the shipped settings
    // A game of the same program run played before this one for so long (0: none). It ends
    // with immunity running and a food wall asked for in its last pass, which this game takes
    // over.
    uint32_t first_ms = 0;
};

const std::vector<Game>& games();
// Test names print a game by its name.
void PrintTo(const Game& g, std::ostream* os);
// The golden folder of the source tree.
std::string folder();

// In an empty current folder: the shipped data files, the fake back end, and the game prepared
// by the headless entry as the main menu leaves it: the message table, the shipped settings with
// the game's changes, the screen open and the arena sized. The clock stands at start_ms.
void prepare(const Game& g);
// The keys of the game on the fake clock (and of the first game before it): players' keys, food
// walls and steering, pauses, Esc at the end and Enter on the end screen.
void script(const Game& g);
// The script played as a player would through the main menu's key '1': the first game if
// there is one, then the game, each with its recording saved and its end screen.
void play_script(const Game& g);
// What the game just played left: passes, scores, lengths, the end screen and the arena, in
// the form of NAME.txt.
std::string describe();

}  // namespace golden
