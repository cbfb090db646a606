#include "game/net/protocol.h"

#include <algorithm>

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
    void u64(uint64_t v) { u32(v & 0xFFFFFFFF), u32(v >> 32); }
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
    uint64_t u64() {
        const uint64_t lo = u32();
        return lo | static_cast<uint64_t>(u32()) << 32;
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

// The passes of a piece of stream, or false when it is not whole counts and their keys.
bool passes_in(std::string_view piece, uint32_t& passes) {
    const std::string s(piece);
    std::size_t pos = 0;
    uint64_t n = 0;
    while (pos < s.size()) {
        uint32_t v = 0;
        if (!get_count(s, pos, v) || v == 0) return false;
        if (v % 2 == 0) {
            n += v / 2;
        } else {
            const std::size_t k = v / 2;
            if (k == 0 || k > rec::PASS_CAPACITY || s.size() - pos < k) return false;
            pos += k;
            ++n;
        }
        if (n > UINT32_MAX) return false;
    }
    passes = static_cast<uint32_t>(n);
    return true;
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
    w.u64(m.token);
}

bool parse(std::string_view in, Hello& m) {
    Reader r(in, HELLO);
    Hello h;
    h.protocol = r.u16();
    h.program = r.u8();
    h.version = r.text(MAX_VERSION);
    h.rules = r.text(MAX_VERSION);
    h.name = r.text(MAX_NAME);
    h.token = r.u64();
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
    w.u64(m.token);
    w.u8(m.watch ? 1 : 0);
}

bool parse(std::string_view in, Welcome& m) {
    Reader r(in, WELCOME);
    Welcome k;
    k.host_name = r.text(MAX_NAME);
    k.token = r.u64();
    k.watch = r.flag();
    if (!r.done() || k.token == 0) return false;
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

void encode(const End& m, std::string& out) {
    Writer w(out, END);
    w.u32(m.outcome.passes);
    for (int p = 1; p <= 4; ++p) {
        w.i16(m.outcome.deathi[p]);
        w.i16(m.outcome.fragi[p]);
    }
    w.u8(m.outcome.td ? 1 : 0);
    w.u32(m.recording);
}

bool parse(std::string_view in, End& m) {
    Reader r(in, END);
    End e;
    e.outcome.passes = r.u32();
    for (int p = 1; p <= 4; ++p) {
        e.outcome.deathi[p] = r.i16();
        e.outcome.fragi[p] = r.i16();
    }
    e.outcome.td = r.flag();
    e.recording = r.u32();
    if (!r.done()) return false;
    m = e;
    return true;
}

void encode(const Chunk& m, std::string& out) {
    Writer w(out, CHUNK);
    w.u32(m.passes);
    const std::string_view k = std::string_view(m.stream).substr(0, MAX_CHUNK);
    w.u16(static_cast<uint16_t>(k.size()));
    out += k;
}

bool parse(std::string_view in, Chunk& m) {
    Reader r(in, CHUNK);
    const uint32_t passes = r.u32();
    const std::size_t n = r.u16();
    if (passes == 0 || n == 0 || n > MAX_CHUNK || r.left() != n || !r.ok) return false;
    const std::string_view piece = in.substr(in.size() - n);
    uint32_t counted = 0;
    if (!passes_in(piece, counted) || counted != passes) return false;
    m.passes = passes;
    m.stream.assign(piece);
    return true;
}

void encode(const Check& m, std::string& out, uint8_t kind) {
    Writer w(out, kind);
    w.u32(m.pass);
    w.u32(m.sum);
}

bool parse(std::string_view in, Check& m, uint8_t kind) {
    Reader r(in, kind);
    Check c;
    c.pass = r.u32();
    c.sum = r.u32();
    if (!r.done() || c.pass == 0 || (kind != CHECK && kind != DISAGREE)) return false;
    m = c;
    return true;
}

void encode(const Held& m, std::string& out) {
    Writer w(out, HELD);
    w.u32(m.pass);
    w.u8(m.player);
}

bool parse(std::string_view in, Held& m) {
    Reader r(in, HELD);
    Held h;
    h.pass = r.u32();
    h.player = r.u8();
    if (!r.done() || h.pass == 0 || h.player > 4) return false;
    m = h;
    return true;
}

void encode(const Challenge& m, std::string& out) {
    Writer w(out, CHALLENGE);
    out.append(m.bytes, 0, CHALLENGE_SIZE);
}

bool parse(std::string_view in, Challenge& m) {
    Reader r(in, CHALLENGE);
    std::string bytes = r.bytes(CHALLENGE_SIZE);
    if (!r.done()) return false;
    m.bytes = std::move(bytes);
    return true;
}

void encode(const Answer& m, std::string& out) {
    Writer w(out, ANSWER);
    const std::string_view p = std::string_view(m.proof).substr(0, PROOF_SIZE);
    w.u8(static_cast<uint8_t>(p.size()));
    out += p;
}

bool parse(std::string_view in, Answer& m) {
    Reader r(in, ANSWER);
    const std::size_t n = r.u8();
    if (n != 0 && n != PROOF_SIZE) return false;
    Answer a;
    a.proof = r.bytes(n);
    if (!r.done()) return false;
    m = a;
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

void append_empty(std::string& stream, uint32_t n) { put_count(stream, 2 * n); }

std::size_t cut_stream(const std::string& stream, std::size_t from, std::size_t max,
                       uint32_t& passes) {
    std::size_t pos = from, end = from;
    uint32_t v = 0;
    while (pos < stream.size() && get_count(stream, pos, v) && v != 0) {
        const std::size_t k = v % 2 ? v / 2 : 0;
        if (stream.size() - pos < k || pos + k - from > max) break;
        pos += k;
        end = pos;
        passes += v % 2 ? 1 : v / 2;
    }
    return end;
}

bool next_piece(const std::string& stream, uint32_t played, Transfer& t, Chunk& out, bool& last) {
    if (t.bytes < stream.size()) {
        out.passes = 0;
        const std::size_t end = cut_stream(stream, t.bytes, MAX_CHUNK, out.passes);
        if (end > t.bytes) {
            out.stream.assign(stream, t.bytes, end - t.bytes);
            t.bytes = end;
            t.passes += out.passes;
            last = end == stream.size() && t.passes == played;
            return true;
        }
    }
    last = true;
    if (t.passes >= played) return false;
    out.passes = played - t.passes;
    out.stream.clear();
    append_empty(out.stream, out.passes);
    t.passes = played;
    return true;
}

uint32_t fnv(const void* data, std::size_t n, uint32_t sum) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) sum = (sum ^ b[i]) * 16777619u;
    return sum;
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
