#pragma once
// Network play: one program hosts its games, others join them. The host plays as always and
// sends every game's start and passes; a client plays them as a live replay and sends the keys
// of its seat, which the host feeds into its key queue after the input delay. The messages are
// in game/net/protocol.h, the transport in platform/net/.
#include <cstdint>
#include <string>

namespace netplay {

// What the command line asked for.
struct Options {
    bool host = false, join = false;
    std::string address;  // host: the address to listen on (empty: all); join: the host
    uint16_t port = 0;
    uint16_t delay_ms = 0;
    std::string name;
};
// Reads a command line of network play; false when it is none. A wrong one throws the usage
// line as a std::invalid_argument.
bool parse_options(int argc, char** argv, Options& out);

// Installs the hooks of network play into the program flow (net_hooks).
void install();

}  // namespace netplay
