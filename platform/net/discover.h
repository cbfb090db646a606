#pragma once
// Finding a host on the local network: a client broadcasts an ask to the game's port, and each
// host answers from its ENet socket with its name, program, version and free seats. Both are
// datagrams of our own beside the cookie exchange's (platform/net/cookie.h: the same MAGIC,
// other kinds). An answer is never more than ANSWER_FACTOR times the ask's size, and a host
// answers at most ANSWERS_PER_SECOND asks a second in all, so that a forged sender address
// cannot turn a host into a flood (docs/protocol.md).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat::net::discover {

// The ask: MAGIC, its kind, a zero byte, the asker's nonce (8 bytes, little-endian) and zeros to
// ASK_SIZE. The answer: MAGIC, its kind, a zero byte, the ask's nonce, the program, the free
// seats, then the version and the host's name, each as a length byte and its bytes.
constexpr std::size_t ASK_SIZE = 32;
constexpr std::size_t ANSWER_FACTOR = 2;
constexpr std::size_t MAX_ANSWER = ASK_SIZE * ANSWER_FACTOR;
constexpr int ANSWERS_PER_SECOND = 5;
// The longest version an answer carries; the name has the rest of its room.
constexpr std::size_t MAX_VERSION = 15;
enum class Kind : char { ask = 'Q', answer = 'H' };
using Ask = std::array<uint8_t, ASK_SIZE>;

// What a host says of itself.
struct About {
    std::string name;        // the host's player name
    uint8_t program = 0;     // its program, as the handshake names it
    std::string version;     // its version ("1.4.0")
    uint8_t free_seats = 0;  // the seats a player joining now could take
};

Ask make_ask(uint64_t nonce);
// A whole, well-formed ask: its nonce.
bool parse_ask(const uint8_t* data, std::size_t size, uint64_t& nonce);
// The answer to the ask of nonce into out, its length returned: the version cut to MAX_VERSION,
// the name to what room is left.
std::size_t make_answer(uint64_t nonce, const About& about, uint8_t (&out)[MAX_ANSWER]);
// A whole, well-formed answer: the nonce it answers and what it says.
bool parse_answer(const uint8_t* data, std::size_t size, uint64_t& nonce, About& about);

// Answers the host gives in the second now_ms falls into: whether one more may go, counted.
struct Budget {
    uint64_t second = 0;  // the second of the answers counted
    int answers = 0;      // answers given in it
    bool take(uint64_t now_ms);
};

}  // namespace plat::net::discover
