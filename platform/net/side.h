#pragma once
// The native transport's two sides, ENet's peers and the browsers' (platform/net/enet_net.cpp,
// platform/net/ws_net.cpp), as the switch of platform/net/peers.cpp sees them. Each side numbers
// its own peers from 0; the switch gives them net.h's numbers, ENet's first and then the
// browsers', and hands every call of net.h to the side that owns the peer.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/net.h"

namespace plat::net {

// What a side does for the switch; a peer that the side does not have is ignored.
struct Side {
    // Hands what arrived to handler, at most EVENTS_PER_SERVICE events.
    void (*service)(void (*handler)(const Event&));
    void (*queue)(int peer, std::string_view bytes);
    // Sends what queue left waiting.
    void (*flush)();
    void (*disconnect)(int peer, uint32_t reason);
    void (*drop)(int peer, uint32_t reason);
    // Ends every connection, waiting at most ms for the other sides to hear it; then the side.
    void (*close_all)(uint32_t reason, int ms);
    std::string (*address_of)(int peer);
    // The peer's IPv4 address in network order; 0 for none.
    uint32_t (*ip_of)(int peer);
    PeerLink (*link_of)(int peer);
    bool (*running)();
    // Readable while something waits for service; -1 when the side does not run.
    int (*wait_fd)();
};

namespace enet {
extern const Side SIDE;
bool listen(const std::string& address, uint16_t port, std::string& error);
bool connect(const std::string& address, uint16_t port, uint32_t data, std::string& error,
             const std::string& local);
Traffic traffic();
void set_about(const discover::About& about, uint8_t (*free_seats)());
// For the tests: the host's half-open peers, its cookie of an address and port at a time of
// clock_ms (the clock of the cookies).
int half_open();
uint64_t cookie_at(uint32_t ip, uint16_t port, uint64_t ms);
uint64_t clock_ms();
}  // namespace enet

namespace ws {
extern const Side SIDE;
bool listen(const std::string& address, uint16_t port, const Site& site, std::string& error);
}  // namespace ws

}  // namespace plat::net
