#pragma once
// Four players with key strings of their own (up, left, right, down), no key shared by two of
// them and none of them a key the game itself takes (p, Esc, /, x).
#include <cstdint>
#include <string>

#include "files/settings.h"

namespace players {

inline const std::string KEYS[5] = {"", "wads", "ijlk", "tfhg", "8465"};

// The four key strings into c, with snakes of the players in a game, the first bots of them
// computer players.
inline void four(Config& c, int16_t snakes = 4, int16_t bots = 0) {
    for (int p = 1; p <= 4; ++p) c.KE[p] = KEYS[p];
    c.NUMP = snakes;
    c.NOFBTS = bots;
}

}  // namespace players
