#pragma once
// The first exchange of an ENet connection, before ENet's own handshake: the connecting side
// asks the host for a cookie and echoes it, and the host lets ENet's connect through only from
// an address and port that echoed a valid one. A sender that does not receive what is sent to
// its address never gets a peer slot, and until it has proved that it receives the host sends
// it at most one datagram, no larger, for each datagram it sent (docs/protocol.md).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat::net::cookie {

// Every datagram of the exchange is SIZE bytes: MAGIC, its kind, a zero byte, the cookie (8
// bytes, little-endian; zeros in an ask) and zeros to the end, so that the host's answer is
// never larger than the ask. MAGIC's first two bytes read to ENet as a compressed datagram for
// no peer, which ENet without a compressor ignores: an older program just drops the exchange.
constexpr std::string_view MAGIC{"\xff\xff"
                                 "coil",
                                 6};
constexpr std::size_t SIZE = 24;
enum class Kind : char { ask = 'A', cookie = 'C', echo = 'E' };
using Datagram = std::array<uint8_t, SIZE>;

Datagram make(Kind kind, uint64_t value);
// Whether a datagram begins with MAGIC: one of the exchange, never ENet's.
bool ours(const uint8_t* data, std::size_t size);
// A well-formed datagram of the exchange: its kind and cookie.
bool parse(const uint8_t* data, std::size_t size, Kind& kind, uint64_t& value);

// A cookie is valid in the time slot it was made for and the next one: 5 to 10 s.
constexpr uint64_t SLOT_MS = 5000;
using Key = std::array<uint8_t, 16>;
// The cookie of an IPv4 address (network order) and port in a time slot: SipHash-2-4 of them
// keyed with the host's secret.
uint64_t of(const Key& key, uint32_t ip, uint16_t port, uint64_t slot);
bool valid(const Key& key, uint32_t ip, uint16_t port, uint64_t value, uint64_t now_ms);

}  // namespace plat::net::cookie
