#pragma once
// A transport for tests, linked instead of the real one (platform/net/net.h's functions): no
// socket, the other ends of every connection played by the test. As host, the test's clients
// connect, send, read what the game sent them and hang up; as client, the test's host accepts,
// sends and ends. Time is the platform's clock (the fake clock in tests): what one side sends
// arrives at the other once the clock reaches its time, in the order sent, and the game takes
// what arrived at its next service.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::net::fake {

// Faults of the link, both ways, drawn from a seed. Reliable messages (every message of the
// transport, as ENet resends them) are never lost nor reordered, only delayed: each by delay_ms
// and a jitter of up to jitter_ms more, never before the one sent ahead of it. The events of a
// connection (its coming, its end) travel with its messages.
struct Faults {
    uint32_t delay_ms = 0;
    uint32_t jitter_ms = 0;
    uint32_t seed = 1;
};

// Every connection, message and fault forgotten, the transport not running.
void reset();
void set_faults(const Faults& f);
// false: what the game sends is counted (traffic) but kept for nobody, as a benchmark wants it;
// true again after reset.
void keep_received(bool keep);

// ---- The game hosts: the test's clients.

// A client at address ("a.b.c.d:port") connects with data: its slot, as the game's events name
// it, or -1 when the game does not listen or every slot is taken.
int client_connects(const std::string& address, uint32_t data);
void client_sends(int peer, std::string_view bytes);
// The client hangs up with reason (the game learns it as the end's data).
void client_hangs_up(int peer, uint32_t reason = 0);

// ---- The game is a client: the test's host, which plays its part ahead (a client's loops do
// not come back until the game ends): each at the clock's time at_ms (0: now), then on the link.

// Where the game connected to ("address:port"), empty before it did, and its connect data.
std::string connected_to();
uint32_t connect_data();
void host_accepts(uint64_t at_ms = 0);
void host_sends(std::string_view bytes, uint64_t at_ms = 0);
void host_ends(uint32_t reason, uint64_t at_ms = 0);

// ---- Either role: what the other end of a connection got (as client the host is peer 0).

// The messages the game sent that have arrived by now, oldest first, taken.
std::vector<std::string> take_received(int peer);
// How the game ended the connection: not at all, after what it sent (disconnect, or a close of
// every connection), or at once (drop, which loses what had not arrived yet).
enum class Ended { no, after_sent, at_once };
struct End {
    Ended how = Ended::no;
    uint32_t reason = 0;  // the reason it gave
};
// Once the end has arrived at the other side.
End ended(int peer);

}  // namespace plat::net::fake
