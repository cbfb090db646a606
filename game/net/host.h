#pragma once
// The host's side of network play: its connections from the handshake to the game's end, their
// seats, the keys they send (held back for the input delay, as the host's own), their
// acknowledgements, and the passes, checksums and end of every game sent to them.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/net/protocol.h"
#include "game/net/seats.h"
#include "platform/net/net.h"

namespace netplay {

// Connections the host takes part in a game with, seated and watching.
constexpr int MAX_CONNECTIONS = 16;
// A connection that has not finished its handshake this long after it came is dropped.
constexpr uint64_t HANDSHAKE_MS = 3000;
// A client that is more than BEHIND_MS of passes behind the host's game, or has acknowledged
// nothing for that long (it acknowledges every ACK_EVERY_MS), is dropped.
constexpr uint64_t BEHIND_MS = 10000;
// A client that acknowledges a pass it was not sent is dropped at once, unless its live passes
// began less than this long ago (the game before may have its last acknowledgement on the way).
constexpr uint64_t ACK_GRACE_MS = 2000;
// Connections one address may open in a minute; the host remembers this many addresses, each
// for the minute after its first connection.
constexpr int JOINS_PER_MINUTE = 10, JOIN_ADDRESSES = 32;
constexpr uint64_t JOIN_WINDOW_MS = 60000;
// How long a closing host waits at most for its clients to hear that it ends.
constexpr int GOODBYE_MS = 2000;
// A client whose last acknowledgement (one a second) is older than this is not answering: the
// host's screen names it.
constexpr uint64_t SILENT_MS = 1500;
// The host's own keys held back for the input delay.
constexpr int HOST_WAITING = 64;

// Where a connection stands, as the host sees it.
enum class PeerStatus : uint8_t {
    free,      // no connection in this slot
    greeting,  // connected, its handshake not done
    proving,   // its HELLO taken, the answer to the join key's challenge awaited
    lobby,     // greeted; no game under way for it
    joining,   // came during a game: waits for its transfer of the game so far
    sending,   // being sent the game so far (game/net/transfer.cpp)
    live,      // has the game under way and gets its passes as they are played
};

// One connection, as the host sees it.
struct Peer {
    PeerStatus status = PeerStatus::free;
    uint64_t since_ms = 0;       // when it came
    uint32_t acked_pass = 0;     // the last pass it acknowledged of the game under way
    uint64_t acked_ms = 0;       // when that came (or when its live passes began)
    uint64_t live_ms = 0;        // when its live passes began
    std::string name;            // its player's name from the handshake
    std::string address;         // where it came from, as the transport says it
    uint64_t token = 0;          // its reconnect token (proving: the one its HELLO came with)
    std::size_t sent_bytes = 0;  // sending: the bytes of the host's stream sent
    uint32_t sent_passes = 0;    // and the passes they hold
    uint64_t sending_ms = 0;     // when its transfer began
    // proving: the challenge it was sent
    char challenge[netp::CHALLENGE_SIZE] = {};
    // it came without the join key and may only watch: it is never seated
    bool watch_only = false;

    bool greeted() const { return status >= PeerStatus::lobby; }
};

// Connections from one address within the current minute.
struct Joins {
    uint32_t ip = 0;        // 0: a free entry
    uint64_t since_ms = 0;  // when its minute began
    int n = 0;              // connections counted in it
};

// The host's state.
struct Host {
    std::string out;                   // the message being sent
    Peer peers[plat::net::MAX_PEERS];  // by the transport's peer slot
    Seats seats;                       // the remote players' seats by player
    bool in_game = false;              // a game runs, from its start to its end
    uint16_t delay_passes = 0;         // the input delay of the game under way
    bool held_by_p = false;            // the game is held with p (not the wait at its start)
    Key host_keys[HOST_WAITING];       // the host's own keys waiting for their pass, a ring
    int host_head = 0, host_n = 0;     // its oldest and how many wait
    Joins joins[JOIN_ADDRESSES];       // the addresses that connected this minute
    int pauser = -1;         // who queued the first p of this pass: 0 the host, a seat, -1 none
    std::string note;        // a disagreement, for the end screen
    netp::Pass pass;         // the pass being sent, its keys' room reserved at the game's start
    netp::Keys keys;         // the KEYS message being taken
    netp::Chunk chunk;       // the piece of a transfer being sent, its room reserved likewise
    netp::Lobby lobby;       // the waiting room being sent or shown
    std::string lobby_sent;  // who, where and which seat the last LOBBY said
    uint64_t lobby_ms = 0;   // when it was sent
    std::string silent;      // the name the host's screen says is not answering; empty: none
};
// Reset by reset_all.
extern Host hs;

// Listens where the options say and takes the transport's events.
void host_listen();
bool hosting();
// Counts a connection from ip at t: R_NONE when it may come, R_TOO_OFTEN when that address
// has had its share of this minute, R_BUSY when every address the host remembers is still
// within its minute.
uint32_t join_allowed(uint32_t ip, uint64_t t);
// The name the host gives a connection that asks for wanted: without spaces at its ends, and
// told apart from the host's and every other connection's (letter case aside) by a number
// added: "ann", "ann2", "ann3". An empty or all-space name is DEFAULT_NAME.
constexpr const char* DEFAULT_NAME = "player";
std::string name_for(int peer, std::string_view wanted);
void host_event(const plat::net::Event& e);
// The wait point's look at the host's connections: handshakes too slow, clients too far behind.
bool host_ready();
// Seats for the game about to start.
void assign_seats();
int seat_of(int peer);
// The game's start for one connection, with the seat it plays.
void send_start(int peer);
// Ends a connection at once as far as the game goes: its seat (in a game) goes on unsteered.
void drop(int peer, uint32_t reason);

void host_game_start();
void host_pass_keys();
void host_pass_done();
void host_game_end();
// The host is closing (its window or terminal, a signal): a game under way is saved as one
// ended with Esc in the pass under way, which its clients are sent with the game's end.
void host_closing();
// Who drives player p, for the keys page.
// Who drives player p, for the keys page; p = 0: the connections that watch.
std::string host_driver(int16_t p);

}  // namespace netplay
