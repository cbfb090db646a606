#pragma once
// Late joiners on the host: a connection that came during a game is sent the game's start and
// its passes so far, in pieces while the game goes on, then the passes as they are played.
#include <cstdint>

namespace netplay {

// Late joiners sent the game so far at once, how many pieces of it each gets in one pass (the
// largest recording in a few seconds), and how long one may take to catch up.
constexpr int MAX_TRANSFERS = 2;
constexpr int PIECES_PER_PASS = 4;
constexpr uint64_t TRANSFER_MS = 20000;

// A pass done: waiting joiners begin their transfers (at most MAX_TRANSFERS at once), each
// under way gets its next pieces, and one that has not caught up in time is dropped.
void host_transfers();
// The game's end: every transfer under way is finished, its joiner gets the whole game.
void finish_transfers();

}  // namespace netplay
