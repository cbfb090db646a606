#pragma once
// The waiting room between games: the host's list of its connections and their seats to come,
// sent to every client as a LOBBY, the host's own page of it (where friends join, who is
// there), and the list as both roles show it.
#include <cstdint>
#include <string>
#include <vector>

#include "game/net/protocol.h"

namespace netplay {

// The waiting room goes to the clients when it changes, and this often for its round trips.
constexpr uint64_t LOBBY_EVERY_MS = 1000;

// The host's waiting room now: its greeted connections with the seats the next game gives.
void host_lobby(netp::Lobby& out);
// The host's wait point between games: a LOBBY to every greeted connection when the list
// changed or LOBBY_EVERY_MS went by.
void send_lobby(uint64_t now_ms);
// A seat as the lists say it: "player 3 (red)", or "watching".
std::string seat_text(int seat);
// One line for each connection of a waiting room, the receiver's own marked.
std::vector<std::string> lobby_lines(const netp::Lobby& l);
// The host's page of its waiting room, until a key: redrawn as it changes.
void host_lobby_page();

}  // namespace netplay
