#pragma once
// The note of who holds the game with p, beside the scores, on the host and on its clients.
#include <cstdint>
#include <string>

namespace netplay {

struct Note {
    std::string names[5];   // the names by player of the game under way (0: the host)
    bool shown = false;     // the "paused by" note is on the screen
    uint8_t paused_by = 0;  // whose p holds the game while the note is shown
};
// Reset by reset_all.
extern Note note;

// A pass done: held_now says the game is held with p from this pass on, by player who (0: the
// host); the note is shown then, and taken away once the game goes on.
void pause_note(bool held_now, int who);

}  // namespace netplay
