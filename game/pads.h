#pragma once
// What the game controllers see of the players.
#include "platform/pads.h"

// What the game controllers need to know of the players: the human slots and their keys.
const plat::PadPlayers& pad_players();
