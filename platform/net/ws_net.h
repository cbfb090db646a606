#pragma once
// The browsers' side of the transport (platform/net/ws_net.cpp), which the ENet side of
// platform/net/net.h hands on to for peers ENET_PEERS and up.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/net.h"

namespace plat::net::ws {

bool is_web(int peer);
// Hands what arrived to handler, the peer numbers those of net.h.
void service(void (*handler)(const Event&));
void send(int peer, std::string_view bytes);
void disconnect(int peer, uint32_t reason);
// Ends a connection at once, dropping what waits for it.
void drop(int peer, uint32_t reason);
// Ends every connection, then the server.
void close_all(uint32_t reason, int ms);
std::string address_of(int peer);
// The peer's IPv4 address as ENet gives one (in network order); 0 for none.
uint32_t ip_of(int peer);
bool running();
// Readable while something waits for service; -1 when the server does not run.
int wake_fd();

}  // namespace plat::net::ws
