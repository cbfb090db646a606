#pragma once
// The client's side of network play: its connection and handshake, the host's games played as
// a live replay fed by the passes that come, its seat's keys sent, its acknowledgements and
// checksums, and the reconnect token kept in the game folder.
#include <cstdint>
#include <string>
#include <vector>

#include "game/net/agree.h"
#include "game/net/protocol.h"
#include "game/record.h"
#include "platform/net/net.h"

namespace netplay {

// How a client goes, from the least to the most telling: the end of a connection says what
// ended it, unless something more telling ended it first.
enum class Ending : uint8_t {
    none,
    gone,        // the host went without a reason this client knows
    host_ended,  // the host's player ended
    replaced,    // the same player joined the host again from elsewhere
    late,        // a late joiner did not catch up in time
    faulty,      // the host sent a message this client cannot take
    refused,     // the host would not play with this client (refusal says why)
    left,        // this player left with Esc
};

// How far the connection to the host has come.
enum class Link : uint8_t {
    connecting,  // asked for, not there yet
    connected,   // there; the handshake under way
    welcomed,    // the host took this client
};

// Holds with p whose player a client keeps until it plays their pass.
constexpr int HELD_WAITING = 8;
// A client that has had no passes for this long says so on its screen.
constexpr uint64_t HOST_SILENT_MS = 500;
// A client acknowledges the pass its screen shows this often.
constexpr uint64_t ACK_EVERY_MS = 1000;
// The words that end a client stay on its screen this long, or until a key.
constexpr uint64_t LAST_WORDS_MS = 4000;
// How long a client waits for its host to answer the handshake.
constexpr uint64_t WELCOME_WAIT_MS = 5000;
// A client plays a pass as soon as it has this many more than it has shown; more than
// CATCH_UP waiting and it plays them without their delay.
constexpr uint32_t JITTER = 2, CATCH_UP = 3;
// The reconnect token a client keeps in its game folder, with the host it is for.
// One line for each host and each client of this folder that ran at once (at most MAX_TOKENS):
// a client running holds a lock on its line in TOKEN_LOCK_FILE, so that a second client of the
// same folder to the same host takes a line (and a seat) of its own.
constexpr const char* TOKEN_FILE = "net.token";
constexpr const char* TOKEN_LOCK_FILE = "net.token.lock";
constexpr std::size_t MAX_TOKENS = 64;

// The client's state.
struct Client {
    std::string out;                // the message being sent
    int host_peer = -1;             // the host's peer slot, once it came
    Link link = Link::connecting;   // how far the connection has come
    Ending ending = Ending::none;   // what ends the client, once something does
    std::string refusal;            // why the host refused, when it did
    std::string host_name;          // from its welcome
    bool watch_only = false;        // the welcome let it only watch: it came without the key
    bool on_end_screen = false;     // the end screen waits for Enter, which an event gives it
    bool start_ready = false;       // a game's START came and is not played through yet
    bool watched = false;           // this client watches the game of the last START
    netp::Start start;              // that START
    std::string pending;            // passes come but not yet handed to the replay, one count each
    uint32_t received = 0;          // passes come of the game under way
    bool game_over = false;         // its END came
    rec::Outcome outcome;           // the END's outcome
    uint32_t recording_sum = 0;     // the host's checksum of its recording file
    std::string keys_out;           // this pass's keys for the host
    uint64_t acked_ms = 0;          // when the client last acknowledged its pass
    uint64_t token = 0;             // the reconnect token this client was given, or came with
    int token_lock = -1;            // the token file's lock file, open while the client runs
    int token_entry = -1;           // the line of the token file it holds, -1: none
    agree::Ledger ledger;           // both sides' checksums of the game under way
    netp::Held held[HELD_WAITING];  // holds with p to come, a ring
    int held_head = 0, held_n = 0;  // its oldest and how many wait
    netp::Pass pass;                // the PASS being taken, its room kept from pass to pass
    netp::Chunk chunk;              // the CHUNK being taken, likewise
    netp::Lobby lobby;              // the host's waiting room, as its last LOBBY said
    bool lobby_new = false;         // a LOBBY came that the waiting screen does not show yet
    uint64_t pass_ms = 0;           // when the last passes of the game under way came
};
// Reset by reset_all.
extern Client cs;

void client_event(const plat::net::Event& e);
// The games of the host, one after the other, until the host ends or the player leaves.
bool client_run();
void client_pass_done();
bool client_skip_delay();
// The token this client comes to host ("address:port") with, from a line of the token file
// that no client running holds, which it then holds itself (0: none kept); keep_token writes
// the host's token into that line.
uint64_t claim_token(const std::string& host);
void keep_token(const std::string& host, uint64_t token);
// The player this client's keys drive: its seat, 5 when it watches, 0 between games.
int16_t client_player();
// The waiting screen's lines: the host, this client's seat and round trip, the waiting room.
std::vector<std::string> waiting_lines();

}  // namespace netplay
