#include "game/net/protocol.h"

namespace netp {

namespace {

class Writer {
public:
    explicit Writer(std::string& o, uint8_t kind) : out(o) {
        out.clear();
        u8(kind);
    }
    void u8(uint8_t v) { out += static_cast<char>(v); }
    void u16(uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    // A string of at most limit bytes, its length first.
    void text(std::string_view s, std::size_t limit) {
        s = s.substr(0, std::min(limit, std::size_t{255}));
        u8(static_cast<uint8_t>(s.size()));
        out += s;
    }

private:
    std::string& out;
};

// Reads a message of one kind; every read past the end, or a value out of its limits, makes
// it fail, and a message must be read to its last byte.
class Reader {
public:
    Reader(std::string_view in, uint8_t kind) : s(in) {
        if (u8() != kind) ok = false;
    }
    uint8_t u8() {
        if (p >= s.size()) {
            ok = false;
            return 0;
        }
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
    bool flag() {
        const uint8_t v = u8();
        if (v > 1) ok = false;
        return v == 1;
    }
    std::string bytes(std::size_t n) {
        if (!ok || s.size() - p < n) {
            ok = false;
            return {};
        }
        p += n;
        return std::string(s.substr(p - n, n));
    }
    // A string of printable ASCII characters, at most limit of them.
    std::string text(std::size_t limit) {
        const std::size_t n = u8();
        if (n > limit) ok = false;
        std::string t = bytes(n);
        for (char c : t)
            if (c < 32 || c > 126) ok = false;
        return t;
    }
    std::size_t left() const { return s.size() - p; }
    bool done() const { return ok && p == s.size(); }
    bool ok = true;

private:
    std::string_view s;
    std::size_t p = 0;
};

void put_count(std::string& out, uint32_t v) {
    do {
        char b = static_cast<char>(v & 0x7F);
        v >>= 7;
        if (v) b = static_cast<char>(b | 0x80);
        out += b;
    } while (v);
}

// A count of the stream at pos; false at a malformed one.
bool get_count(const std::string& s, std::size_t& pos, uint32_t& v) {
    uint64_t r = 0;
    for (int shift = 0; shift < 35 && pos < s.size(); shift += 7) {
        const uint8_t b = static_cast<uint8_t>(s[pos++]);
        r |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            v = static_cast<uint32_t>(r);
            return r <= UINT32_MAX;
        }
    }
    return false;
}

}  // namespace

uint8_t kind_of(std::string_view m) { return m.empty() ? 0 : static_cast<uint8_t>(m[0]); }

void encode(const Hello& m, std::string& out) {
    Writer w(out, HELLO);
    w.u16(m.protocol);
    w.u8(m.program);
    w.text(m.version, MAX_VERSION);
    w.text(m.rules, MAX_VERSION);
    w.text(m.name, MAX_NAME);
}

bool parse(std::string_view in, Hello& m) {
    Reader r(in, HELLO);
    Hello h;
    h.protocol = r.u16();
    h.program = r.u8();
    h.version = r.text(MAX_VERSION);
    h.rules = r.text(MAX_VERSION);
    h.name = r.text(MAX_NAME);
    if (!r.done()) return false;
    m = h;
    return true;
}

void encode(const Keys& m, std::string& out) {
    Writer w(out, KEYS);
    w.u32(m.pass);
    const std::string_view k = std::string_view(m.keys).substr(0, MAX_KEYS);
    w.u8(static_cast<uint8_t>(k.size()));
    out += k;
}

bool parse(std::string_view in, Keys& m) {
    Reader r(in, KEYS);
    Keys k;
    k.pass = r.u32();
    const std::size_t n = r.u8();
    if (n == 0 || n > MAX_KEYS) return false;
    k.keys = r.bytes(n);
    if (!r.done()) return false;
    m = k;
    return true;
}

void encode(const Ack& m, std::string& out) {
    Writer w(out, ACK);
    w.u32(m.pass);
}

bool parse(std::string_view in, Ack& m) {
    Reader r(in, ACK);
    const uint32_t pass = r.u32();
    if (!r.done()) return false;
    m.pass = pass;
    return true;
}

void encode(const Welcome& m, std::string& out) {
    Writer w(out, WELCOME);
    w.text(m.host_name, MAX_NAME);
}

bool parse(std::string_view in, Welcome& m) {
    Reader r(in, WELCOME);
    Welcome k;
    k.host_name = r.text(MAX_NAME);
    if (!r.done()) return false;
    m = k;
    return true;
}

void encode(const Refuse& m, std::string& out) {
    Writer w(out, REFUSE);
    w.u16(m.protocol);
    w.u8(m.program);
    w.text(m.version, MAX_VERSION);
    w.text(m.rules, MAX_VERSION);
    w.text(m.reason, MAX_REASON);
}

bool parse(std::string_view in, Refuse& m) {
    Reader r(in, REFUSE);
    Refuse k;
    k.protocol = r.u16();
    k.program = r.u8();
    k.version = r.text(MAX_VERSION);
    k.rules = r.text(MAX_VERSION);
    k.reason = r.text(MAX_REASON);
    if (!r.done()) return false;
    m = k;
    return true;
}

void encode(const Start& m, std::string& out) {
    Writer w(out, START);
    w.u8(m.seat);
    w.u16(m.delay_ms);
    w.u16(m.delay_passes);
    for (int p = 1; p <= 4; ++p) w.text(m.names[p], MAX_NAME);
    w.u16(static_cast<uint16_t>(std::min(m.start.size(), MAX_START)));
    out.append(m.start, 0, MAX_START);
}

bool parse(std::string_view in, Start& m) {
    Reader r(in, START);
    Start k;
    k.seat = r.u8();
    k.delay_ms = r.u16();
    k.delay_passes = r.u16();
    for (int p = 1; p <= 4; ++p) k.names[p] = r.text(MAX_NAME);
    const std::size_t n = r.u16();
    if (k.seat > 4 || k.delay_ms > MAX_DELAY_MS || n > MAX_START) return false;
    k.start = r.bytes(n);
    if (!r.done()) return false;
    m = std::move(k);
    return true;
}

void encode(const Pass& m, std::string& out) {
    Writer w(out, PASS);
    w.u32(m.pass);
    const std::string_view k = std::string_view(m.keys).substr(0, rec::PASS_CAPACITY);
    w.u16(static_cast<uint16_t>(k.size()));
    out += k;
}

bool parse(std::string_view in, Pass& m) {
    Reader r(in, PASS);
    const uint32_t pass = r.u32();
    const std::size_t n = r.u16();
    if (pass == 0 || n > rec::PASS_CAPACITY || r.left() != n || !r.ok) return false;
    // Into the caller's string, whose room is kept from pass to pass.
    m.pass = pass;
    m.keys.assign(in.substr(in.size() - n));
    return true;
}

void encode(const rec::Outcome& m, std::string& out) {
    Writer w(out, END);
    w.u32(m.passes);
    for (int p = 1; p <= 4; ++p) {
        w.i16(m.deathi[p]);
        w.i16(m.fragi[p]);
    }
    w.u8(m.td ? 1 : 0);
}

bool parse(std::string_view in, rec::Outcome& m) {
    Reader r(in, END);
    rec::Outcome o;
    o.passes = r.u32();
    for (int p = 1; p <= 4; ++p) {
        o.deathi[p] = r.i16();
        o.fragi[p] = r.i16();
    }
    o.td = r.flag();
    if (!r.done()) return false;
    m = o;
    return true;
}

std::string clean_name(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= 32 && c <= 126 && out.size() < MAX_NAME) out += c;
    return out;
}

void append_pass(std::string& stream, std::string_view keys) {
    if (keys.empty()) {
        put_count(stream, 2);
        return;
    }
    put_count(stream, static_cast<uint32_t>(2 * keys.size() + 1));
    stream += keys;
}

std::string merge_runs(const std::string& per_pass) {
    std::string out;
    out.reserve(per_pass.size());
    uint32_t empty = 0;
    std::size_t pos = 0;
    uint32_t v = 0;
    while (pos < per_pass.size() && get_count(per_pass, pos, v) && v != 0) {
        if (v % 2 == 0) {
            empty += v / 2;
            continue;
        }
        const std::size_t k = v / 2;
        if (per_pass.size() - pos < k) break;
        if (empty) put_count(out, 2 * empty);
        empty = 0;
        put_count(out, v);
        out.append(per_pass, pos, k);
        pos += k;
    }
    if (empty) put_count(out, 2 * empty);
    return out;
}

}  // namespace netp
