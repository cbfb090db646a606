#pragma once
// The join key of a host: the word every joiner must know. It never goes over the network:
// the host sends each connection a challenge of random bytes, and the joiner answers with a
// proof, an HMAC-SHA-256 of the challenge keyed with the word, which the host compares with
// its own in constant time. A captured answer is worth nothing to another connection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace netp {

// A key word: MIN_KEY to MAX_KEY printable ASCII characters, no blank, not starting with '-'
// (which would read as the next option).
constexpr std::size_t MIN_KEY = 8, MAX_KEY = 64;
constexpr std::size_t CHALLENGE_SIZE = 16, PROOF_SIZE = 32;

// Why word cannot be a key word, or empty when it can.
std::string key_problem(std::string_view word);
// A new key word from the system's random source, four groups of four letters and digits
// (about 79 bits) that read aloud without doubt; empty when there is no random source.
std::string new_key();
// n bytes from the system's random source; false when it has none.
bool random_bytes(void* out, std::size_t n);

// SHA-256 of data, and HMAC-SHA-256 of message with key, as 32 bytes.
std::string sha256(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view message);
// The answer to a host's challenge by one who knows the word.
std::string key_proof(std::string_view word, std::string_view challenge);
// Whether two byte strings are equal, in a time that depends only on their lengths.
bool same_bytes(std::string_view a, std::string_view b);

// The word as it goes into the fragment of a link (#key=...): letters, digits and -._~ as
// they are, every other character as %XX.
std::string link_word(std::string_view word);

}  // namespace netp
