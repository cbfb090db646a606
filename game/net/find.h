#pragma once
// A client without the host's address: the hosts of the local network asked for and listed
// before the screen is taken, and the one that answered alone, or the one the player picks,
// joined.
#include <cstdint>
#include <string>

#include "platform/net/net.h"

namespace netplay {

// How long the client waits for the hosts' answers.
constexpr uint32_t FIND_WAIT_MS = 2000;

// Host n of the list as it shows it: "1. hoster at 192.168.1.5:7373, coiltxt 1.4.0, 2 free
// seats".
std::string found_line(int n, const plat::net::Found& f);
// The number of a list of n hosts in the line the player typed; 0 when it is none of them.
int picked(const std::string& line, int n);
// Sets opt's address and port to a host found on the local network at opt's port; ends the
// program when none answers or the player picks none.
void find_host();

}  // namespace netplay
