#pragma once
// Network play's transport: datagrams over UDP through ENet, IPv4 only, and for browsers a
// WebSocket on the host's TCP port of the same number. Natively platform/net/peers.cpp gives
// these calls, handing each to ENet's side or the browsers' (platform/net/side.h); in the
// browser, platform/net/browser/ws_client.cpp, the page's one WebSocket to its host. Above it the
// game sees one list of peers from both, that come and go, messages that arrive, and sends
// messages, each reliable and in order. What arrives joins the back end's one sleep (the game
// gives socket_fd to plat::set_wait_fd): it is taken at every wait point and handed to the
// handler the game installed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/discover.h"

namespace plat::net {

// Limits of the host: peers ENet takes before any handshake (a little more than the game's
// connections, so that the game itself can say no), the same for browsers, peers from one
// address, the largest message and the data that may wait for one peer. Peers 0 ..
// ENET_PEERS - 1 are ENet's, the rest the browsers'.
constexpr int ENET_PEERS = 20;
constexpr int WEB_PEERS = 20;
constexpr int MAX_PEERS = ENET_PEERS + WEB_PEERS;
constexpr int PEERS_PER_ADDRESS = 4;
// ENet takes one more from one address than the game does, so that the game can tell the one too
// many why it is refused.
constexpr int ENET_PER_ADDRESS = PEERS_PER_ADDRESS + 1;
constexpr std::size_t MAX_PACKET = 16 * 1024;
constexpr std::size_t MAX_WAITING = 64 * 1024;
// Events one service hands on at most: a peer that sends without pause cannot keep the game
// in it; what is left is taken at the next wait.
constexpr int EVENTS_PER_SERVICE = 256;
// A peer that answers nothing for this long is gone (also one whose handshake stalls).
// A network outage of 3 s is outlived, one of 8 s is not: the first answer after 3 s of
// silence comes within about a second (a client acknowledges its pass every second).
constexpr uint32_t TIMEOUT_MIN_MS = 4500, TIMEOUT_MAX_MS = 6000;
// ENet's peers of the host whose handshake is under way (half-open: the host has answered the
// connect, the other side has not acknowledged it yet): from one address and in all. One more
// drops the oldest of them, of that address first; each is dropped after HALF_OPEN_TIMEOUT_MS
// (ENet resends its answer at 0.5 and 1.5 s).
// Only an address that proved it receives gets that far (platform/net/cookie.h).
constexpr int HALF_OPEN_PER_ADDRESS = 2;
constexpr int HALF_OPEN_MAX = 6;
constexpr uint32_t HALF_OPEN_TIMEOUT_MS = 2000;

enum class EventKind { came, message, went };
struct Event {
    EventKind kind;
    int peer;                // the peer's slot, 0 .. MAX_PEERS - 1
    uint32_t data = 0;       // came: the connect data; went: the reason the other side gave
    std::string_view bytes;  // message: valid only during the handler
};

// Listens on address (empty: every address of the machine) and port; false with the reason.
bool listen(const std::string& address, uint16_t port, std::string& error);

// What the host serves on its TCP port to a browser.
struct Site {
    std::string folder;  // the browser build's files; empty: no page to join with
    std::string page;    // without a folder, the HTML page every address answers with
    std::string marker;  // the body of MARKER_PATH, which tells the page it may join here
    uint32_t data = 0;   // the connect data a browser's connection comes with
    std::string name;    // the name the host was told to listen by, which a browser may ask
};
// The address a page asks to learn that it was served by a host, and the WebSocket's.
constexpr const char* MARKER_PATH = "/coil-host";
constexpr const char* SOCKET_PATH = "/coil-socket";
// The IPv4 address to listen on for address: itself when it is one (or empty), else the first
// IPv4 address of that name; false with the reason.
bool listen_address(const std::string& address, std::string& ip, std::string& error);
// The host ends a browser's WebSocket with this close code plus the reason (below 1000) that
// disconnect and drop give.
constexpr int CLOSE_BASE = 4000;
// Also listens on TCP port of address (empty: every address) for HTTP and the WebSocket;
// false with the reason. Call it after listen.
bool listen_web(const std::string& address, uint16_t port, const Site& site, std::string& error);
// Connects to a host, with data as the connect data; the handler learns of the connection.
// local: the machine's own address to send from (empty: any).
bool connect(const std::string& address, uint16_t port, uint32_t data, std::string& error,
             const std::string& local = "");
void set_handler(void (*handler)(const Event&));
// Takes what arrived and keeps ENet's timers; the wait point calls it, tests may too.
void service();
// Sends one reliable message and flushes it at once. A peer that is gone is ignored.
void send(int peer, std::string_view bytes);
// The same without the flush: a message for many peers is queued for each, then flushed once.
void queue(int peer, std::string_view bytes);
void flush();
// Ends a connection after what is queued for it, with a reason code for the other side.
void disconnect(int peer, uint32_t reason);
// Ends a connection at once, dropping what is queued for it.
void drop(int peer, uint32_t reason);
// Every connection ended with the reason, waiting at most ms for the other sides to hear it.
void close_all(uint32_t reason, int ms);
// The peer's address as "a.b.c.d:port", "web a.b.c.d:port" for a browser's.
std::string address_of(int peer);
// The peer's IPv4 address as a number; 0 when there is no such peer.
uint32_t ip_of(int peer);
// What the transport measures of a peer's link: the round trip in ms and the share of its
// datagrams lost, in thousandths; 0 where it is not known (no such peer, or a transport that
// does not measure it, as a browser's TCP connection).
struct PeerLink {
    uint32_t round_trip_ms = 0;
    uint32_t loss_permille = 0;
};
PeerLink link_of(int peer);
// This machine's IPv4 addresses where others may reach a host listening on every address,
// the loopback's left out.
std::vector<std::string> own_addresses();
bool running();
// What went through the socket so far: UDP payloads with ENet's own headers, and datagrams.
struct Traffic {
    uint64_t sent_bytes = 0, sent_datagrams = 0, received_bytes = 0, received_datagrams = 0;
};
Traffic traffic();
// The socket, for the wait point's sleep; -1 when there is none.
int socket_fd();

// Finding a host on the local network (platform/net/discover.h). A host that listens answers
// the local network's asks with about, its free seats from free_seats at each answer.
void set_about(const discover::About& about, uint8_t (*free_seats)());
// A host that answered: where it is and what it said.
struct Found {
    std::string address;  // "a.b.c.d"
    uint16_t port = 0;
    discover::About about;
};
// Asks every broadcast address of the machine's interfaces (255.255.255.255 without one) for
// hosts on port, a few times within wait_ms: the hosts that answered, once each, in the order
// they did; false with the reason when it cannot ask.
bool find_hosts(uint16_t port, uint32_t wait_ms, std::vector<Found>& found, std::string& error);

}  // namespace plat::net
