/*
 * Makes and vets the key words for joining, and turns a word and a challenge into a proof that
 * stands in for the word itself. key_proof runs down through hmac_sha256, which hashes twice with
 * sha256, which feeds 64-byte blocks to compress. Proofs are 32 raw bytes, not text, and
 * same_bytes compares two of them. No function here keeps state between calls, so they may be
 * called in any order.
 */
#include "game/net/joinkey.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace netp {

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::size_t BLOCK = 64;

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined.
uint32_t rotr(uint32_t x, int n) { return x >> n | x << (32 - n); }

// One 64-byte block into the running hash h.
void compress(uint32_t h[8], const unsigned char* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = static_cast<uint32_t>(p[4 * i]) << 24 | static_cast<uint32_t>(p[4 * i + 1]) << 16 |
               static_cast<uint32_t>(p[4 * i + 2]) << 8 | p[4 * i + 3];
    // The 16 words read big-endian are stretched to 64, each from four earlier ones; the sums are
    // meant to wrap at 32 bits.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ w[i - 15] >> 3;
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ w[i - 2] >> 10;
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 =
            k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        const uint32_t t2 =
            (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The order matters: each variable hands on its old value before it is overwritten, and t1
        // and t2 were taken from the old ones.
        k = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

// The characters of a new key: no 0/o, 1/l/i, which are easily mistaken for each other.
constexpr char KEY_LETTERS[] = "23456789abcdefghjkmnpqrstuvwxyz";
constexpr std::size_t KEY_ALPHABET = sizeof KEY_LETTERS - 1;
constexpr char HEX[] = "0123456789ABCDEF";

}  // namespace

std::string key_problem(std::string_view word) {
    if (word.size() < MIN_KEY)
        return "a key word has at least " + std::to_string(MIN_KEY) + " characters";
    if (word.size() > MAX_KEY)
        return "a key word has at most " + std::to_string(MAX_KEY) + " characters";
    // Where char is signed, bytes from 128 up are negative and fall to the first test; where it is
    // unsigned, to the second.
    for (char c : word)
        if (c <= 32 || c > 126) return "a key word is printable ASCII without blanks";
    if (word[0] == '-') return "a key word does not start with -";
    return "";
}

// On false, out may be partly filled and must not be used. An interrupted call is repeated for the
// same part.
bool random_bytes(void* out, std::size_t n) {
    auto* p = static_cast<unsigned char*>(out);
    // getentropy gives at most 256 bytes at a time; the browser build has it too.
    while (n > 0) {
        const std::size_t part = n < 256 ? n : 256;
        if (getentropy(p, part) != 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += part;
        n -= part;
    }
    return true;
}

// Four groups of four letters joined by dashes, 19 characters: the dashes fall at sizes 4, 9 and
// 14. Empty when the system gives no random bytes, so callers must test for that.
std::string new_key() {
    std::string key;
    while (key.size() < 19) {
        if (key.size() % 5 == 4) {
            key += '-';
            continue;
        }
        // With 31 letters, bytes 0 to 247 are taken (8 * 31 = 248) and 248 to 255 drawn again.
        unsigned char b = 0;
        if (!random_bytes(&b, 1)) return "";
        // Bytes beyond the last whole multiple of the alphabet are drawn again: every letter
        // is equally likely.
        if (b >= 256 / KEY_ALPHABET * KEY_ALPHABET) continue;
        key += KEY_LETTERS[b % KEY_ALPHABET];
    }
    return key;
}

std::string sha256(std::string_view data) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::size_t pos = 0;
    for (; data.size() - pos >= BLOCK; pos += BLOCK)
        compress(h, reinterpret_cast<const unsigned char*>(data.data() + pos));
    // The rest, a one bit, zeros and the length in bits: one block or two.
    unsigned char last[2 * BLOCK] = {};
    const std::size_t rest = data.size() - pos;
    std::memcpy(last, data.data() + pos, rest);
    last[rest] = 0x80;
    // The 0x80 byte and the 8-byte length need 9 bytes: a rest of 55 still fits one block, 56
    // takes two.
    const std::size_t blocks = rest + 9 > BLOCK ? 2 : 1;
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    for (int i = 0; i < 8; ++i)
        last[blocks * BLOCK - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t b = 0; b < blocks; ++b) compress(h, last + b * BLOCK);
    std::string out(32, '\0');
    // Big-endian whatever the machine: byte 5 is h[1] >> 16.
    for (int i = 0; i < 32; ++i) out[i] = static_cast<char>(h[i / 4] >> (24 - 8 * (i % 4)));
    return out;
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
    // A key longer than a block is replaced by its hash; then zeros fill it up to 64 bytes.
    std::string k = key.size() > BLOCK ? sha256(key) : std::string(key);
    k.resize(BLOCK, '\0');
    std::string inner(BLOCK, '\0'), outer(BLOCK, '\0');
    for (std::size_t i = 0; i < BLOCK; ++i) {
        inner[i] = static_cast<char>(k[i] ^ 0x36);
        outer[i] = static_cast<char>(k[i] ^ 0x5c);
    }
    inner += message;
    outer += sha256(inner);
    return sha256(outer);
}

std::string key_proof(std::string_view word, std::string_view challenge) {
    // Named, so that a proof of this game is never one of anything else keyed with the word.
    return hmac_sha256(word, "coil join key\n" + std::string(challenge));
}

// Goes through all bytes without stopping at the first difference, so the time taken doesn't tell
// how much of a guess matched. Only a differing length returns early.
bool same_bytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Percent-encodes a word for use in a link: "a+b" becomes "a%2Bb". Words from new_key pass
// unchanged.
std::string link_word(std::string_view word) {
    std::string out;
    for (char c : word) {
        // Unsigned, so that u >> 4 stays within 0 to 15 as an index into HEX.
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("-._~").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += HEX[u >> 4];
            out += HEX[u & 15];
        }
    }
    return out;
}

}  // namespace netp
