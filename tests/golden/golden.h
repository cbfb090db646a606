#pragma once
// The golden games: a handful of scripted games of both programs whose recordings, with the
// state each one ended in, are kept in tests/golden. Replaying a recording must end exactly as
// its NAME.txt says; `make golden` records them all again when a change of the rules is meant.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace golden {

struct Game {
    const char* name;      // NAME.rec and NAME.txt in the golden folder
    bool text;             // a game of coiltxt
    uint32_t start_ms;     // the fake clock at the start, which seeds the game
    uint32_t length_ms;    // when Esc is pressed
    uint32_t script_seed;  // draws the human players' keys
    bool pauses;           // someone pauses now and then
    void (*settings)();    // changes to the shipped settings
};

const std::vector<Game>& games();
// Test names print a game by its name.
void PrintTo(const Game& g, std::ostream* os);
// The golden folder of the source tree.
std::string folder();

// In an empty current folder: the shipped data files, the message table, the shipped settings
// with the game's changes written to the settings file, the fake back end and the screen open,
// the arena sized as the main menu would.
void prepare(const Game& g);
// The keys of the game on the fake clock: players' keys, food walls and steering, pauses,
// Esc at the end and Enter on the end screen.
void script(const Game& g);
// What the game just played left: passes, scores, lengths, the end screen and the arena, in
// the form of NAME.txt.
std::string describe();

}  // namespace golden
