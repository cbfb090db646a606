// The first exchange's datagrams and its cookies.
#include "platform/net/cookie.h"

#include <cstring>

namespace plat::net::cookie {

namespace {

// b must lie strictly between 0 and 64, as every count used below does: a shift by 64 is
// undefined.
uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Little-endian whatever the machine's byte order, and p needs no alignment. The highest byte goes
// in first and is shifted up: bytes 01 02 and six zeros give 0x0201.
uint64_t load64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// SipHash-2-4 of a message of whole 8-byte words.
uint64_t siphash(const Key& key, const uint8_t* m, std::size_t words) {
    const uint64_t k0 = load64(key.data()), k1 = load64(key.data() + 8);
    uint64_t v0 = k0 ^ 0x736f6d6570736575ULL, v1 = k1 ^ 0x646f72616e646f6dULL;
    uint64_t v2 = k0 ^ 0x6c7967656e657261ULL, v3 = k1 ^ 0x7465646279746573ULL;
    auto round = [&] {
        v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
        v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    };
    // Each word enters v3 before its two rounds and v0 after them, so the order of these steps is
    // part of the hash.
    auto absorb = [&](uint64_t w) {
        v3 ^= w;
        round();
        round();
        v0 ^= w;
    };
    for (std::size_t i = 0; i < words; ++i) absorb(load64(m + 8 * i));
    // The closing word carries the message length in its top byte, 16 for the two words of a
    // cookie. Its other bytes stay zero because whole words leave no tail.
    absorb(static_cast<uint64_t>(words * 8) << 56);
    v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace

Datagram make(Kind kind, uint64_t value) {
    Datagram d{};
    std::memcpy(d.data(), MAGIC.data(), MAGIC.size());
    d[MAGIC.size()] = static_cast<uint8_t>(kind);
    // Bytes 8 to 15 take the value, lowest byte first, as load64 reads it back. Byte 7 and the
    // last eight keep the zeros of d{}.
    for (std::size_t i = 0; i < 8; ++i) d[8 + i] = static_cast<uint8_t>(value >> (8 * i));
    return d;
}

bool ours(const uint8_t* data, std::size_t size) {
    return size >= MAGIC.size() && std::memcmp(data, MAGIC.data(), MAGIC.size()) == 0;
}

bool parse(const uint8_t* data, std::size_t size, Kind& kind, uint64_t& value) {
    // The exact size comes first, so the reads up to byte 15 stay in bounds. On failure kind and
    // value are left as they were.
    if (size != SIZE || !ours(data, size) || data[MAGIC.size() + 1] != 0) return false;
    const char k = static_cast<char>(data[MAGIC.size()]);
    if (k != static_cast<char>(Kind::ask) && k != static_cast<char>(Kind::cookie) &&
        k != static_cast<char>(Kind::echo))
        return false;
    kind = static_cast<Kind>(k);
    value = load64(data + 8);
    return true;
}

// Bytes 6 and 7 stay zero, filling the message up to two whole words. The address is copied as it
// lies in memory.
uint64_t of(const Key& key, uint32_t ip, uint16_t port, uint64_t slot) {
    uint8_t m[16] = {};
    std::memcpy(m, &ip, 4);
    m[4] = static_cast<uint8_t>(port), m[5] = static_cast<uint8_t>(port >> 8);
    for (std::size_t i = 0; i < 8; ++i) m[8 + i] = static_cast<uint8_t>(slot >> (8 * i));
    return siphash(key, m, 2);
}

bool valid(const Key& key, uint32_t ip, uint16_t port, uint64_t value, uint64_t now_ms) {
    // Nothing is stored per cookie: it is computed again from the sender and the clock. One made
    // at 12000 ms belongs to slot 2 and passes until 19999 ms, the end of slot 3. In slot 0 there
    // is no earlier slot, and slot - 1 would wrap.
    const uint64_t slot = now_ms / SLOT_MS;
    return value == of(key, ip, port, slot) || (slot > 0 && value == of(key, ip, port, slot - 1));
}

}  // namespace plat::net::cookie
