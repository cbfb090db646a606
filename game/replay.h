#pragma once
// Games played from a recording: a replay of a file, and the live replay of a game being played
// elsewhere. Both run the game loop on the tape of game/record.h.
#include <string>

#include "game/record.h"

namespace rec {

// Plays the loaded recording to its end screen as run_game does, without writing any file.
void replay();
// A replay of a game being played elsewhere (network play's client): its passes are appended
// to the stream as they arrive. more is asked when the replay has played every pass it has;
// it waits for at least one more and returns false when the game has ended, with its outcome
// filled in. keys takes the viewer's keys in place of a replay's own. Runs play(); the
// recording stays current() until the next game.
void play_live(const Start& start, bool (*more)(std::string& stream, Outcome& outcome),
               void (*keys)());

}  // namespace rec
