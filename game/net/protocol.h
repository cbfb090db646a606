#pragma once
// The messages of network play, as bytes: one encoder and one parser for each. A parser takes
// a whole message, checks every length and every value against its limit, and says false for
// anything else, taking in nothing. docs/protocol.md describes them.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/net/joinkey.h"
#include "game/net/reasons.h"
#include "game/outcome.h"
#include "game/passes.h"

namespace netp {

constexpr uint16_t PROTOCOL_VERSION = 3;
constexpr uint16_t DEFAULT_PORT = 7373;
// The input delay that suits a network at home.
constexpr uint16_t DEFAULT_DELAY_MS = 60;
constexpr uint16_t MAX_DELAY_MS = 1000;

// The programs, as the handshake names them.
constexpr uint8_t PROGRAM_GFX = 1, PROGRAM_TXT = 2;
// ENet's connect data: the protocol and the program, refused before anything else.
constexpr uint32_t connect_data(uint8_t program) {
    return static_cast<uint32_t>(PROTOCOL_VERSION) << 8 | program;
}

// Limits of the fields.
constexpr std::size_t MAX_NAME = 12;
constexpr std::size_t MAX_VERSION = 32;
constexpr std::size_t MAX_REASON = 200;
constexpr std::size_t MAX_KEYS = 4;  // keys of one KEYS message
constexpr std::size_t MAX_START = 15 * 1024;
constexpr std::size_t MAX_CHUNK = 8 * 1024;  // pass stream bytes of one CHUNK
constexpr std::size_t MAX_ADDRESS = 48;      // an address in a LOBBY
constexpr std::size_t MAX_LOBBY = 16;        // connections listed in a LOBBY

enum Kind : uint8_t {
    HELLO = 1,  // client -> host
    KEYS = 2,
    ACK = 3,
    DISAGREE = 4,
    ANSWER = 5,
    WELCOME = 16,  // host -> client
    REFUSE = 17,
    START = 18,
    PASS = 19,
    END = 20,
    CHUNK = 21,
    CHECK = 22,
    HELD = 23,
    CHALLENGE = 24,
    LOBBY = 26,
};

// The first byte of a message; 0 for an empty one.
uint8_t kind_of(std::string_view m);

struct Hello {
    uint16_t protocol = PROTOCOL_VERSION;
    uint8_t program = 0;
    std::string version, rules, name;
    uint64_t token = 0;  // the reconnect token of an earlier connection, 0: none
};
struct Keys {
    uint32_t pass = 0;  // the last pass the client's screen showed
    std::string keys;   // 1 .. MAX_KEYS key bytes
};
struct Ack {
    uint32_t pass = 0;  // the passes the client's screen has shown of the game under way
};
struct Welcome {
    std::string host_name;
    uint64_t token = 0;  // the client's reconnect token, never 0
    bool watch = false;  // the client may only watch: it came without the host's join key
};
// A host with a join key asks each HELLO it takes for proof of the key (joinkey.h).
struct Challenge {
    std::string bytes;  // CHALLENGE_SIZE random bytes
};
// The client's answer: its proof, or nothing when it has no key.
struct Answer {
    std::string proof;  // PROOF_SIZE bytes, or empty
};
struct Refuse {
    uint16_t protocol = PROTOCOL_VERSION;
    uint8_t program = 0;
    std::string version, rules, reason;
};
struct Start {
    uint8_t seat = 0;  // the receiver's player, 0: it watches
    uint16_t delay_ms = 0, delay_passes = 0;
    std::string names[5];  // the remote players' names by player, empty for the host's own
    std::string start;     // the recording's start: a recording file without passes
};
struct Pass {
    uint32_t pass = 0;  // 1 for the first pass of a game
    std::string keys;   // the key bytes the host's input stage read in it
};

// The end of a game: its outcome and a checksum of the host's recording file.
struct End {
    rec::Outcome outcome;
    uint32_t recording = 0;
};
// Passes of the game under way for a client that joined late: a piece of the recording's pass
// stream (docs/recording.md), cut between counts, and how many passes it holds.
struct Chunk {
    uint32_t passes = 0;
    std::string stream;
};
// The checksum of the game's state after a pass (CHECK from the host; DISAGREE from a client
// whose own differs).
struct Check {
    uint32_t pass = 0;
    uint32_t sum = 0;
};
// The game is held with p from this pass on, by this player (0: the host's own keyboard).
struct Held {
    uint32_t pass = 0;
    uint8_t player = 0;
};

// One connection of the host's, as its waiting room lists it.
struct LobbyEntry {
    std::string name, address;
    uint8_t seat = 0;            // the player it drives in the next game, 0: it watches
    uint16_t round_trip_ms = 0;  // as the host measures it; 0: not known
    uint16_t loss_permille = 0;  // its datagrams lost, in thousandths
};
// The host's waiting room between games: every greeted connection and its seat to come.
struct Lobby {
    uint8_t host_seat = 0;  // the player the host's own keyboard drives, 0: it watches
    uint8_t you = 0;        // the receiver's own entry, 1 for the first; 0: none
    uint8_t n = 0;          // entries in use
    LobbyEntry entries[MAX_LOBBY];
};

void encode(const Hello& m, std::string& out);
void encode(const Keys& m, std::string& out);
void encode(const Ack& m, std::string& out);
void encode(const Welcome& m, std::string& out);
void encode(const Refuse& m, std::string& out);
void encode(const Start& m, std::string& out);
void encode(const Pass& m, std::string& out);
void encode(const End& m, std::string& out);
void encode(const Chunk& m, std::string& out);
void encode(const Check& m, std::string& out, uint8_t kind);  // CHECK or DISAGREE
void encode(const Held& m, std::string& out);
void encode(const Challenge& m, std::string& out);
void encode(const Answer& m, std::string& out);
void encode(const Lobby& m, std::string& out);

bool parse(std::string_view in, Hello& m);
bool parse(std::string_view in, Keys& m);
bool parse(std::string_view in, Ack& m);
bool parse(std::string_view in, Welcome& m);
bool parse(std::string_view in, Refuse& m);
bool parse(std::string_view in, Start& m);
bool parse(std::string_view in, Pass& m);
bool parse(std::string_view in, End& m);
bool parse(std::string_view in, Chunk& m);
bool parse(std::string_view in, Check& m, uint8_t kind);
bool parse(std::string_view in, Held& m);
bool parse(std::string_view in, Challenge& m);
bool parse(std::string_view in, Answer& m);
bool parse(std::string_view in, Lobby& m);

// A name as the game keeps it: printable ASCII only (the rest dropped), at most MAX_NAME.
std::string clean_name(std::string_view s);

// The pass stream's own operations, which network play uses by these names (game/passes.h).
using passes::append_pass;
using passes::merge_runs;
// How far the game so far has been sent to a late joiner: the bytes of the host's stream and
// the passes they hold.
struct Transfer {
    std::size_t bytes = 0;
    uint32_t passes = 0;
};
// The next CHUNK for a late joiner of a game of `played` passes whose stream (the passes
// written so far; the empty ones after them are not in it yet) is given: the next piece of the
// stream, and once all of it is sent, the empty passes after it as one run. last says that the
// joiner has every pass played once it has this piece (or, false returned, without one); it is
// then to get the passes that follow as they are played, never another piece of this stream.
bool next_piece(const std::string& stream, uint32_t played, Transfer& t, Chunk& out, bool& last);
// A 32-bit FNV-1a checksum, continued from sum.
uint32_t fnv(const void* data, std::size_t n, uint32_t sum = 2166136261u);

}  // namespace netp
