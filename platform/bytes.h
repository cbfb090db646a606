#pragma once
// Bytes of files and messages: little-endian integers and unsigned LEB128 counts (7 bits a
// byte, lowest first, the high bit set on every byte but the last, at most 32 bits).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The bytes a count takes.
constexpr std::size_t count_size(uint32_t v) {
    std::size_t n = 1;
    while (v >>= 7) ++n;
    return n;
}

// Appends a count to out.
inline void put_count(std::string& out, uint32_t v) {
    do {
        char b = static_cast<char>(v & 0x7F);
        v >>= 7;
        if (v) b = static_cast<char>(b | 0x80);
        out += b;
    } while (v);
}

// Appends to a string.
class ByteWriter {
public:
    explicit ByteWriter(std::string& o) : out(o) {}
    void u8(uint8_t v) { out += static_cast<char>(v); }
    void u16(uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u64(uint64_t v) { u32(v & 0xFFFFFFFF), u32(v >> 32); }
    void flag(bool b) { u8(b ? 1 : 0); }
    void count(uint32_t v) { put_count(out, v); }
    void bytes(std::string_view b) { out += b; }

private:
    std::string& out;
};

// Reads from a string. A read past the end, a flag other than 0 and 1 or a count of more than
// 32 bits clears ok and gives 0 (or nothing), and so does every read after it.
class ByteReader {
public:
    explicit ByteReader(std::string_view in, std::size_t from = 0) : s(in), p(from) {}
    uint8_t u8() {
        if (!ok || p >= s.size()) return fail();
        return static_cast<uint8_t>(s[p++]);
    }
    uint16_t u16() {
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | u8() << 8);
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | static_cast<uint32_t>(u16()) << 16;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64() {
        const uint64_t lo = u32();
        return lo | static_cast<uint64_t>(u32()) << 32;
    }
    bool flag() {
        const uint8_t v = u8();
        if (v > 1) fail();
        return v == 1;
    }
    uint32_t count() {
        uint64_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = u8();
            if (!ok) return 0;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v <= UINT32_MAX ? static_cast<uint32_t>(v) : fail();
        }
        return fail();
    }
    // The next n bytes (a view into the string read).
    std::string_view bytes(std::size_t n) {
        if (!ok || s.size() - p < n) {
            fail();
            return {};
        }
        p += n;
        return s.substr(p - n, n);
    }
    std::size_t pos() const { return p; }
    std::size_t left() const { return s.size() - p; }
    // Everything was read, and well.
    bool done() const { return ok && p == s.size(); }
    bool ok = true;

private:
    uint8_t fail() {
        ok = false;
        return 0;
    }
    std::string_view s;
    std::size_t p = 0;
};

}  // namespace plat
