#pragma once
// The notes beside the scores, on the host and on its clients: who holds the game with p, a
// connection's trouble (a host gone quiet, a client not answering), and a client's own player.
#include <cstdint>
#include <string>

namespace netplay {

// The room beside the scores: the pause's or the trouble's note, then the client's own player.
constexpr std::size_t NOTE_WIDTH = 22, YOU_WIDTH = 13;

struct Note {
    std::string names[5];   // the names by player of the game under way (0: the host)
    bool shown = false;     // the game is held with p and the note says by whom
    uint8_t paused_by = 0;  // whose p holds the game while the note is shown
    std::string trouble;    // a connection's trouble, said instead of the pause; empty: none
    std::string you;        // a client's own player ("you: player 3"); empty: none
    std::string drawn;      // the pause's or the trouble's note as the screen shows it
};
// Reset by reset_all.
extern Note note;

// A pass done: held_now says the game is held with p from this pass on, by player who (0: the
// host); the note is shown then, and taken away once the game goes on.
void pause_note(bool held_now, int who);
// The notes drawn again as they stand (a score drawn since may have covered them).
void show_notes();

}  // namespace netplay
