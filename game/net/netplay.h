#pragma once
// Network play: one program hosts its games, others join them. The host plays as always and
// sends every game's start and passes; a client plays them as a live replay and sends the keys
// of its seat, which the host feeds into its input stage after the input delay. The messages are
// in game/net/protocol.h, the roles in game/net/host.h and game/net/client.h, the transport in
// platform/net/.
#include "game/net/options.h"

namespace netplay {

// Installs the hooks of network play into the program flow (net_hooks).
void install();
// Every state of network play to its program-start values (the options, both roles).
void reset();

}  // namespace netplay
