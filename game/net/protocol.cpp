/*
 * Turns the messages of network play into bytes and back. Each encode starts its output over with
 * the kind byte and cuts a text or byte string that is too long; the matching parse reads the same
 * fields in the same order and refuses what is out of limits, so the two must change together. A
 * parse writes to the caller's message only after its checks have passed, so a refused one leaves
 * it as it was. next_piece cuts a stream of passes into Chunks, one a call, with its place kept in
 * the Transfer.
 */
#include "game/net/protocol.h"

#include <algorithm>

#include "platform/bytes.h"

namespace netp {

namespace {

// A message of one kind: its kind byte, then its fields.
plat::ByteWriter writer(std::string& out, uint8_t kind) {
    out.clear();
    plat::ByteWriter w(out);
    w.u8(kind);
    return w;
}

// A string of at most limit bytes, its length first.
void put_text(plat::ByteWriter& w, std::string_view s, std::size_t limit) {
    // The length has one byte, hence 255 at most whatever the limit. A longer text is cut here
    // because get_text would refuse it, and the whole message with it.
    s = s.substr(0, std::min(limit, std::size_t{255}));
    w.u8(static_cast<uint8_t>(s.size()));
    w.bytes(s);
}

// Reads a message of one kind; every read past the end, or a value out of its limits, makes
// it fail, and a message must be read to its last byte.
plat::ByteReader reader(std::string_view in, uint8_t kind) {
    plat::ByteReader r(in);
    // A wrong kind is only noted in ok: the parse may read on, and fails at its closing check.
    if (r.u8() != kind) r.ok = false;
    return r;
}

// A string of printable ASCII characters, at most limit of them.
std::string get_text(plat::ByteReader& r, std::size_t limit) {
    const std::size_t n = r.u8();
    if (n > limit) r.ok = false;
    std::string t(r.bytes(n));
    for (char c : t)
        if (c < 32 || c > 126) r.ok = false;
    return t;
}

}  // namespace

uint8_t kind_of(std::string_view m) { return m.empty() ? 0 : static_cast<uint8_t>(m[0]); }

void encode(const Hello& m, std::string& out) {
    plat::ByteWriter w = writer(out, HELLO);
    w.u16(m.protocol);
    w.u8(m.program);
    put_text(w, m.version, MAX_VERSION);
    put_text(w, m.rules, MAX_VERSION);
    put_text(w, m.name, MAX_NAME);
    w.u64(m.token);
}

bool parse(std::string_view in, Hello& m) {
    plat::ByteReader r = reader(in, HELLO);
    Hello h;
    h.protocol = r.u16();
    h.program = r.u8();
    h.version = get_text(r, MAX_VERSION);
    h.rules = get_text(r, MAX_VERSION);
    h.name = get_text(r, MAX_NAME);
    h.token = r.u64();
    if (!r.done()) return false;
    m = h;
    return true;
}

void encode(const Keys& m, std::string& out) {
    plat::ByteWriter w = writer(out, KEYS);
    w.u32(m.pass);
    // Empty keys would be written with the count 0, which parse refuses, so a KEYS message needs
    // at least one key.
    const std::string_view k = std::string_view(m.keys).substr(0, MAX_KEYS);
    w.u8(static_cast<uint8_t>(k.size()));
    out += k;
}

bool parse(std::string_view in, Keys& m) {
    plat::ByteReader r = reader(in, KEYS);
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
    plat::ByteWriter w = writer(out, ACK);
    w.u32(m.pass);
}

bool parse(std::string_view in, Ack& m) {
    plat::ByteReader r = reader(in, ACK);
    const uint32_t pass = r.u32();
    if (!r.done()) return false;
    m.pass = pass;
    return true;
}

void encode(const Welcome& m, std::string& out) {
    plat::ByteWriter w = writer(out, WELCOME);
    put_text(w, m.host_name, MAX_NAME);
    w.u64(m.token);
    w.u8(m.watch ? 1 : 0);
}

bool parse(std::string_view in, Welcome& m) {
    plat::ByteReader r = reader(in, WELCOME);
    Welcome k;
    k.host_name = get_text(r, MAX_NAME);
    k.token = r.u64();
    k.watch = r.flag();
    // A token of 0 is refused, so an accepted WELCOME always carries another value.
    if (!r.done() || k.token == 0) return false;
    m = k;
    return true;
}

void encode(const Refuse& m, std::string& out) {
    plat::ByteWriter w = writer(out, REFUSE);
    w.u16(m.protocol);
    w.u8(m.program);
    put_text(w, m.version, MAX_VERSION);
    put_text(w, m.rules, MAX_VERSION);
    put_text(w, m.reason, MAX_REASON);
}

bool parse(std::string_view in, Refuse& m) {
    plat::ByteReader r = reader(in, REFUSE);
    Refuse k;
    k.protocol = r.u16();
    k.program = r.u8();
    k.version = get_text(r, MAX_VERSION);
    k.rules = get_text(r, MAX_VERSION);
    k.reason = get_text(r, MAX_REASON);
    if (!r.done()) return false;
    m = k;
    return true;
}

void encode(const Start& m, std::string& out) {
    plat::ByteWriter w = writer(out, START);
    w.u8(m.seat);
    w.u16(m.delay_ms);
    w.u16(m.delay_passes);
    for (int p = 1; p <= 4; ++p) put_text(w, m.names[p], MAX_NAME);
    w.u16(static_cast<uint16_t>(std::min(m.start.size(), MAX_START)));
    out.append(m.start, 0, MAX_START);
}

bool parse(std::string_view in, Start& m) {
    plat::ByteReader r = reader(in, START);
    Start k;
    k.seat = r.u8();
    k.delay_ms = r.u16();
    k.delay_passes = r.u16();
    for (int p = 1; p <= 4; ++p) k.names[p] = get_text(r, MAX_NAME);
    const std::size_t n = r.u16();
    if (k.seat > 4 || k.delay_ms > MAX_DELAY_MS || n > MAX_START) return false;
    k.start = r.bytes(n);
    if (!r.done()) return false;
    m = std::move(k);
    return true;
}

void encode(const Pass& m, std::string& out) {
    plat::ByteWriter w = writer(out, PASS);
    w.u32(m.pass);
    const std::string_view k = std::string_view(m.keys).substr(0, passes::PASS_CAPACITY);
    w.u16(static_cast<uint16_t>(k.size()));
    out += k;
}

bool parse(std::string_view in, Pass& m) {
    plat::ByteReader r = reader(in, PASS);
    const uint32_t pass = r.u32();
    const std::size_t n = r.u16();
    // left() must be exactly n: the keys run to the end of the message. A count of 0 is allowed,
    // for a pass without keys, but a pass number of 0 is not.
    if (pass == 0 || n > passes::PASS_CAPACITY || r.left() != n || !r.ok) return false;
    // Into the caller's string, whose room is kept from pass to pass.
    m.pass = pass;
    // The last n bytes. With 3 keys the message has 10: 1 of kind, 4 of pass and 2 of count come
    // first, so the keys start at offset 7.
    m.keys.assign(in.substr(in.size() - n));
    return true;
}

void encode(const End& m, std::string& out) {
    plat::ByteWriter w = writer(out, END);
    rec::put_outcome(w, m.outcome);
    w.u32(m.recording);
}

bool parse(std::string_view in, End& m) {
    plat::ByteReader r = reader(in, END);
    End e;
    e.outcome = rec::get_outcome(r);
    e.recording = r.u32();
    if (!r.done()) return false;
    m = e;
    return true;
}

void encode(const Chunk& m, std::string& out) {
    plat::ByteWriter w = writer(out, CHUNK);
    w.u32(m.passes);
    const std::string_view k = std::string_view(m.stream).substr(0, MAX_CHUNK);
    w.u16(static_cast<uint16_t>(k.size()));
    out += k;
}

bool parse(std::string_view in, Chunk& m) {
    plat::ByteReader r = reader(in, CHUNK);
    const uint32_t passes = r.u32();
    const std::size_t n = r.u16();
    if (passes == 0 || n == 0 || n > MAX_CHUNK || r.left() != n || !r.ok) return false;
    const std::string_view piece = in.substr(in.size() - n);
    uint32_t counted = 0;
    // The passes counted in the piece must be the number announced, or a receiver that adds up
    // m.passes would lose its place.
    if (!passes::count(piece, counted) || counted != passes) return false;
    m.passes = passes;
    m.stream.assign(piece);
    return true;
}

void encode(const Check& m, std::string& out, uint8_t kind) {
    plat::ByteWriter w = writer(out, kind);
    w.u32(m.pass);
    w.u32(m.sum);
}

bool parse(std::string_view in, Check& m, uint8_t kind) {
    plat::ByteReader r = reader(in, kind);
    Check c;
    c.pass = r.u32();
    c.sum = r.u32();
    // CHECK and DISAGREE share this layout and the caller names the one it expects; another kind
    // is refused even when the message starts with it.
    if (!r.done() || c.pass == 0 || (kind != CHECK && kind != DISAGREE)) return false;
    m = c;
    return true;
}

void encode(const Held& m, std::string& out) {
    plat::ByteWriter w = writer(out, HELD);
    w.u32(m.pass);
    w.u8(m.player);
}

bool parse(std::string_view in, Held& m) {
    plat::ByteReader r = reader(in, HELD);
    Held h;
    h.pass = r.u32();
    h.player = r.u8();
    if (!r.done() || h.pass == 0 || h.player > 4) return false;
    m = h;
    return true;
}

void encode(const Challenge& m, std::string& out) {
    plat::ByteWriter w = writer(out, CHALLENGE);
    w.bytes(std::string_view(m.bytes).substr(0, CHALLENGE_SIZE));
}

bool parse(std::string_view in, Challenge& m) {
    plat::ByteReader r = reader(in, CHALLENGE);
    // No length goes with the bytes: the message is the kind and CHALLENGE_SIZE bytes, 17 in all,
    // and another size fails.
    const std::string_view bytes = r.bytes(CHALLENGE_SIZE);
    if (!r.done()) return false;
    m.bytes = std::string(bytes);
    return true;
}

void encode(const Answer& m, std::string& out) {
    plat::ByteWriter w = writer(out, ANSWER);
    const std::string_view p = std::string_view(m.proof).substr(0, PROOF_SIZE);
    w.u8(static_cast<uint8_t>(p.size()));
    w.bytes(p);
}

bool parse(std::string_view in, Answer& m) {
    plat::ByteReader r = reader(in, ANSWER);
    const std::size_t n = r.u8();
    // Either no proof at all or a whole one; a part of one is refused here, before it can reach a
    // comparison.
    if (n != 0 && n != PROOF_SIZE) return false;
    Answer a;
    a.proof = std::string(r.bytes(n));
    if (!r.done()) return false;
    m = a;
    return true;
}

void encode(const Lobby& m, std::string& out) {
    plat::ByteWriter w = writer(out, LOBBY);
    const uint8_t n = static_cast<uint8_t>(std::min<std::size_t>(m.n, MAX_LOBBY));
    w.u8(m.host_seat);
    w.u8(m.you);
    w.u8(n);
    for (int i = 0; i < n; ++i) {
        const LobbyEntry& e = m.entries[i];
        put_text(w, e.name, MAX_NAME);
        put_text(w, e.address, MAX_ADDRESS);
        w.u8(e.seat);
        w.u16(e.round_trip_ms);
        w.u16(e.loss_permille);
    }
}

bool parse(std::string_view in, Lobby& m) {
    plat::ByteReader r = reader(in, LOBBY);
    Lobby l;
    l.host_seat = r.u8();
    l.you = r.u8();
    l.n = r.u8();
    // Tested before the loop, which would otherwise index entries beyond MAX_LOBBY. you counts
    // from 1, so it may equal n, and 0 marks no entry.
    if (l.host_seat > 4 || l.n > MAX_LOBBY || l.you > l.n) return false;
    for (int i = 0; i < l.n && r.ok; ++i) {
        LobbyEntry& e = l.entries[i];
        e.name = get_text(r, MAX_NAME);
        e.address = get_text(r, MAX_ADDRESS);
        e.seat = r.u8();
        e.round_trip_ms = r.u16();
        e.loss_permille = r.u16();
        if (e.seat > 4 || e.loss_permille > 1000) return false;
    }
    if (!r.done()) return false;
    m = std::move(l);
    return true;
}

std::string clean_name(std::string_view s) {
    std::string out;
    // The limit counts kept characters only, so dropped ones take no room. In UTF-8 "Jörg" becomes
    // "Jrg", and a name with nothing printable comes out empty, which callers must expect.
    for (char c : s)
        if (c >= 32 && c <= 126 && out.size() < MAX_NAME) out += c;
    return out;
}

// Each piece moves t past what it holds. The stream's bytes come first, cut between passes; passes
// played beyond those in the stream then go as one piece of empty ones. With 100 passes in the
// stream and 120 played, the piece that reaches 100 is not the last; the next holds 20 empty
// passes and is. A further call returns false.
bool next_piece(const std::string& stream, uint32_t played, Transfer& t, Chunk& out, bool& last) {
    if (t.bytes < stream.size()) {
        out.passes = 0;
        const std::size_t end = passes::cut(stream, t.bytes, MAX_CHUNK, out.passes);
        if (end > t.bytes) {
            out.stream.assign(stream, t.bytes, end - t.bytes);
            t.bytes = end;
            t.passes += out.passes;
            last = end == stream.size() && t.passes == played;
            return true;
        }
    }
    last = true;
    // Nothing is left: last is true but out holds no new piece, so the caller must look at the
    // result before sending.
    if (t.passes >= played) return false;
    out.passes = played - t.passes;
    out.stream.clear();
    passes::append_empty(out.stream, out.passes);
    t.passes = played;
    return true;
}

uint32_t fnv(const void* data, std::size_t n, uint32_t sum) {
    const auto* b = static_cast<const uint8_t*>(data);
    // This is 32-bit FNV-1a: XOR first, then multiply, with the overflow dropped. As sum is
    // carried in, two calls over consecutive parts give the same as one call over both. With n of
    // 0 sum comes back unchanged.
    for (std::size_t i = 0; i < n; ++i) sum = (sum ^ b[i]) * 16777619u;
    return sum;
}

}  // namespace netp
