// The datagrams of finding a host on the local network.
#include "platform/net/discover.h"

#include <algorithm>
#include <cstring>

#include "platform/net/cookie.h"

namespace plat::net::discover {

namespace {

constexpr std::size_t NONCE_AT = 8;
// The answer's fixed part: up to and with the free seats.
constexpr std::size_t PROGRAM_AT = 16, SEATS_AT = 17, TEXTS_AT = 18;

// Fills the 16 bytes that asks and answers share; d must have room for them, and what follows is
// the caller's to fill.
void head(uint8_t* d, Kind kind, uint64_t nonce) {
    std::memcpy(d, cookie::MAGIC.data(), cookie::MAGIC.size());
    d[cookie::MAGIC.size()] = static_cast<uint8_t>(kind);
    d[cookie::MAGIC.size() + 1] = 0;
    for (std::size_t i = 0; i < 8; ++i) d[NONCE_AT + i] = static_cast<uint8_t>(nonce >> (8 * i));
}

// The minimum of TEXTS_AT bytes covers the nonce and also the program and seats that parse_answer
// reads next. nonce is written only once the head has matched.
bool is(const uint8_t* d, std::size_t size, Kind kind, uint64_t& nonce) {
    if (size < TEXTS_AT || !cookie::ours(d, size) ||
        d[cookie::MAGIC.size()] != static_cast<uint8_t>(kind) || d[cookie::MAGIC.size() + 1] != 0)
        return false;
    nonce = 0;
    for (int i = 7; i >= 0; --i) nonce = nonce << 8 | d[NONCE_AT + i];
    return true;
}

// A length byte and at most room - 1 bytes of text at d; the bytes written.
std::size_t put_text(uint8_t* d, std::size_t room, const std::string& text) {
    // room must be at least 1, for the length byte, or room - 1 would wrap. Longer text is cut
    // without an error; 255 is the most a length byte can say.
    const std::size_t n = std::min({text.size(), room - 1, std::size_t{255}});
    d[0] = static_cast<uint8_t>(n);
    std::memcpy(d + 1, text.data(), n);
    return n + 1;
}

// A text at d[at] within size, of printable ASCII only; at moves past it.
bool take_text(const uint8_t* d, std::size_t size, std::size_t& at, std::string& text) {
    // at is checked against size first, so the subtraction cannot wrap. With at 18 and size 20 one
    // byte follows the length byte, so a length of 2 is refused.
    if (at >= size || d[at] > size - at - 1) return false;
    const std::size_t n = d[at++];
    text.assign(reinterpret_cast<const char*>(d + at), n);
    at += n;
    // Bytes from 0x80 up fail whether char is signed or not. By now text and at have already
    // changed, so a caller must discard both on false.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

}  // namespace

Ask make_ask(uint64_t nonce) {
    Ask a{};
    head(a.data(), Kind::ask, nonce);
    return a;
}

bool parse_ask(const uint8_t* data, std::size_t size, uint64_t& nonce) {
    if (size != ASK_SIZE || !is(data, size, Kind::ask, nonce)) return false;
    // The padding, bytes 16 to 31, must be all zeros. When it is not, nonce has already been
    // overwritten.
    return std::all_of(data + NONCE_AT + 8, data + size, [](uint8_t b) { return b == 0; });
}

// Only the bytes up to the returned length are written; the rest of out stays as it was and must
// not be sent.
std::size_t make_answer(uint64_t nonce, const About& about, uint8_t (&out)[MAX_ANSWER]) {
    head(out, Kind::answer, nonce);
    out[PROGRAM_AT] = about.program;
    out[SEATS_AT] = about.free_seats;
    std::size_t at = TEXTS_AT;
    at += put_text(out + at, MAX_VERSION + 1, about.version);
    // The name gets what the version left: after a full 15-character version at is 34, so 30 bytes
    // remain, a length byte and 29 characters. The total thus never passes MAX_ANSWER.
    at += put_text(out + at, MAX_ANSWER - at, about.name);
    return at;
}

bool parse_answer(const uint8_t* data, std::size_t size, uint64_t& nonce, About& about) {
    if (size > MAX_ANSWER || !is(data, size, Kind::answer, nonce)) return false;
    // Parsed into a local, so that a malformed answer leaves the caller's about unchanged.
    About a;
    a.program = data[PROGRAM_AT];
    a.free_seats = data[SEATS_AT];
    std::size_t at = TEXTS_AT;
    // The order matters, since reading the version moves at to the name. The name must end exactly
    // at size, so trailing bytes are refused.
    if (!take_text(data, size, at, a.version) || !take_text(data, size, at, a.name) || at != size)
        return false;
    about = a;
    return true;
}

bool Budget::take(uint64_t now_ms) {
    // The count restarts when the whole second changes: 1999 ms falls in second 1, 2000 ms in
    // second 2. A refused call adds nothing to it.
    if (now_ms / 1000 != second) second = now_ms / 1000, answers = 0;
    if (answers >= ANSWERS_PER_SECOND) return false;
    ++answers;
    return true;
}

}  // namespace plat::net::discover
