#include "game/record.h"

#include <array>
#include <cstring>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "game/game.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/error.h"
#include "platform/keyboard.h"

namespace rec {

uint32_t crc32(const std::string& s, std::size_t n) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        c = table[(c ^ static_cast<uint8_t>(s[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

constexpr char MAGIC[8] = {'C', 'O', 'I', 'L', 'R', 'E', 'C', '\x1a'};
constexpr const char* DAMAGED = "the file is damaged or cut short";

struct State {
    bool replay = false;
    Recording r;
    uint32_t passes = 0;
    bool recording = false;  // a game is under way and not yet saved
    // Recording: the game outgrew its room and is not saved; the key bytes of the pass under
    // way; empty passes not yet written.
    bool overflow = false;
    std::array<uint8_t, PASS_CAPACITY> pass_keys{};
    std::size_t pass_len = 0;
    uint32_t empty_run = 0;
    // Replay: where the stream stands, the rest of the pass under way, and whether the viewer
    // left before the end.
    std::size_t pos = 0;
    uint32_t run_left = 0;
    std::size_t keys_at = 0, keys_left = 0;
    bool left_early = false;
    const char* shown = "";  // what the title says of the replay
    // The settings are held in memory: the set-up neither writes nor reads the settings file.
    bool in_memory = false;
    // A live replay: where more passes come from, and who takes the viewer's keys.
    bool (*live_more)(std::string&, Outcome&) = nullptr;
    void (*live_keys)() = nullptr;
    // Keys given to the pass under way from elsewhere than the keyboard (network play's host),
    // read before the key queue's: the bytes, how many, how many of them were read.
    std::array<uint8_t, FED_CAPACITY> fed{};
    std::size_t fed_n = 0, fed_at = 0;
};
State st;

// ---- Bytes: little-endian integers, LEB128 counts, a CRC-32 over the whole file (crc32).

// Appends to a string whose room is reserved; false when the room would be exceeded.
bool put_count(std::string& out, uint32_t v) {
    char b[5];
    int n = 0;
    do {
        b[n] = static_cast<char>(v & 0x7F);
        v >>= 7;
        if (v) b[n] = static_cast<char>(b[n] | 0x80);
        ++n;
    } while (v);
    if (out.size() + n > out.capacity()) return false;
    out.append(b, n);
    return true;
}

class Writer {
public:
    void u8(uint8_t v) { s += static_cast<char>(v); }
    void u16(uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void flag(bool b) { u8(b ? 1 : 0); }
    void text(const std::string& t) {
        u8(static_cast<uint8_t>(t.size()));
        s += t;
    }
    void count(uint32_t v) {
        s.reserve(s.size() + 5);
        put_count(s, v);
    }
    std::string s;
};

class Reader {
public:
    Reader(const std::string& b, std::size_t end) : s(b), n(end) {}
    uint8_t u8() {
        if (p >= n) throw Refusal{DAMAGED};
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
    bool flag() {
        const uint8_t v = u8();
        if (v > 1) throw Refusal{DAMAGED};
        return v == 1;
    }
    std::string text() {
        const std::size_t len = u8();
        if (n - p < len) throw Refusal{DAMAGED};
        p += len;
        return s.substr(p - len, len);
    }
    uint32_t count() { return read_count(s, p, n); }
    std::string bytes(std::size_t len) {
        if (n - p < len) throw Refusal{DAMAGED};
        p += len;
        return s.substr(p - len, len);
    }
    bool at_end() const { return p == n; }

    // A LEB128 count of at most 32 bits at pos of s (which ends at end).
    static uint32_t read_count(const std::string& s, std::size_t& pos, std::size_t end) {
        uint64_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (pos >= end) throw Refusal{DAMAGED};
            const uint8_t b = static_cast<uint8_t>(s[pos++]);
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) {
                if (v > UINT32_MAX) throw Refusal{DAMAGED};
                return static_cast<uint32_t>(v);
            }
        }
        throw Refusal{DAMAGED};
    }

private:
    const std::string& s;
    std::size_t n;
    std::size_t p = 0;
};

// The grid in runs of equal cells, column by column.
void put_level(Writer& w, const CO& level) {
    const uint8_t* c = &level[0][0];
    const std::size_t cells = sizeof(CO);
    for (std::size_t i = 0; i < cells;) {
        std::size_t j = i;
        while (j < cells && c[j] == c[i]) ++j;
        w.count(static_cast<uint32_t>(j - i));
        w.u8(c[i]);
        i = j;
    }
}

void get_level(Reader& r, CO& level) {
    uint8_t* c = &level[0][0];
    const std::size_t cells = sizeof(CO);
    for (std::size_t i = 0; i < cells;) {
        const uint32_t run = r.count();
        const uint8_t v = r.u8();
        if (run == 0 || run > cells - i || v > 5) throw Refusal{DAMAGED};
        std::memset(c + i, v, run);
        i += run;
    }
}

// ---- The pass stream. A count 2n (n >= 1) stands for n passes without keys; a count 2k + 1
// (k >= 1) for one pass that read the k key bytes that follow it.

// Walks a stream and counts its passes; a malformed one is damage.
uint32_t count_passes(const std::string& s) {
    std::size_t pos = 0;
    uint64_t passes = 0;
    while (pos < s.size()) {
        const uint32_t v = Reader::read_count(s, pos, s.size());
        if (v == 0) throw Refusal{DAMAGED};
        if (v % 2 == 0) {
            passes += v / 2;
        } else {
            const uint32_t k = v / 2;
            if (k == 0 || k > PASS_CAPACITY || s.size() - pos < k) throw Refusal{DAMAGED};
            pos += k;
            ++passes;
        }
        if (passes > UINT32_MAX) throw Refusal{DAMAGED};
    }
    return static_cast<uint32_t>(passes);
}

bool flush_run() {
    if (st.empty_run == 0) return true;
    const bool ok = put_count(st.r.stream, 2 * st.empty_run);
    st.empty_run = 0;
    return ok;
}

// Replay: takes the next pass of the stream (none left: an empty one).
void next_pass() {
    st.keys_left = 0;
    if (st.run_left > 0) {
        --st.run_left;
        return;
    }
    const std::string& s = st.r.stream;
    if (st.pos >= s.size() && st.live_more && !st.live_more(st.r.stream, st.r.outcome)) {
        arena.EXT = true;
        return;
    }
    if (st.pos >= s.size()) return;
    const uint32_t v = Reader::read_count(s, st.pos, s.size());
    if (v % 2 == 0) {
        st.run_left = v / 2 - 1;
    } else {
        st.keys_at = st.pos;
        st.keys_left = v / 2;
        st.pos += st.keys_left;
    }
}

// Replay: the title says what the replay is doing. A live game is no replay to its viewer.
void show(const char* what) {
    if (what == st.shown || st.live_more) return;
    st.shown = what;
    plat::set_title_status(what);
}

// Replay: the viewer's keys. Esc leaves (the end screen follows); p holds the replay until
// the next p or Esc. Everything else does nothing.
void viewer_keys() {
    if (st.live_keys) {
        st.live_keys();
        return;
    }
    auto key = [] {
        uint8_t c = plat::readkey();
        if (c == 0) {
            plat::readkey();
            return uint8_t{0};
        }
        return c;
    };
    while (!arena.EXT && plat::keypressed()) {
        uint8_t c = key();
        if (c == 'p') {
            const char* was = st.shown;
            show(TITLE_HELD);
            do c = key();
            while (c != 'p' && c != 27);
            show(was);
        }
        if (c == 27) {
            arena.EXT = true;
            st.left_early = true;
        }
    }
}

// Every value a recording takes over from the game besides the keys, each beside the member of
// Start that keeps it: f(kept, in_game). capture and apply walk the one list both ways.
template <class S, class F>
void each_value(S& s, F f) {
    f(s.ncycles, cfg.NCYCLES);
    f(s.fdel, cfg.FDEL);
    f(s.nump, cfg.NUMP);
    f(s.nofbts, cfg.NOFBTS);
    f(s.flp_i, cfg.FLP_I);
    f(s.es, cfg.ES);
    f(s.hl, cfg.HL);
    f(s.hs, cfg.HS);
    f(s.rp, cfg.RP);
    f(s.tnp, cfg.TNP);
    f(s.imp, cfg.IMP);
    f(s.immc, cfg.IMMC);
    f(s.twalls, cfg.TWALLS);
    f(s.rescode, cfg.RESCODE);
    f(s.kbuf, cfg.KBUF);
    f(s.kmode, cfg.KMODE);
    f(s.dhhc, cfg.DHHC);
    f(s.dhp, cfg.DHP);
    f(s.rc, cfg.RC);
    f(s.hm, arena.HM);
    f(s.vm, arena.VM);
    f(s.nd, food.ND);
    f(s.ww, food.WW);
    for (int p = 1; p <= 4; ++p) {
        f(s.counter[p], arena.COUNTER[p]);
        f(s.imc[p], arena.IMC[p]);
        f(s.prii[p], arena.PRII[p]);
        f(s.dlog[p], arena.DLOG[p]);
    }
}

Start capture() {
    Start s;
    s.text = text_build;
    for (int p = 1; p <= 4; ++p) s.ke[p] = cfg.KE[p].substr(0, 255);
    each_value(s, [](auto& kept, const auto& in_game) { kept = in_game; });
    // The screen the game is played on, which a replay opens: a resolution chosen on the menu
    // since this start waits for the next one, and the arena was sized for the open screen.
    // (A game played with no screen keeps the setting.)
    if (!text_build) {
        switch (max_x() + 1) {
        case 640: s.rescode = 1; break;
        case 800: s.rescode = 2; break;
        case 1024: s.rescode = 3; break;
        case 1280: s.rescode = 4; break;
        default: break;
        }
    }
    return s;
}

void apply(const Start& s) {
    for (int p = 1; p <= 4; ++p) cfg.KE[p] = s.ke[p];
    cfg.LMIN = 0;
    each_value(s, [](const auto& kept, auto& in_game) { in_game = kept; });
}

std::string program(bool text) { return text ? "coiltxt" : "coilgfx"; }

}  // namespace

std::string encode(const Recording& r) {
    Writer w;
    const Start& s = r.start;
    w.s.append(MAGIC, sizeof MAGIC);
    w.u16(FORMAT_VERSION);
    w.flag(s.text);
    w.u16(s.ncycles);
    w.i32(s.fdel);
    w.i16(s.nump);
    w.i16(s.nofbts);
    w.i16(s.flp_i);
    w.i16(s.es);
    for (int p = 1; p <= 4; ++p) w.text(s.ke[p]);
    w.flag(s.hl);
    w.flag(s.hs);
    w.flag(s.rp);
    w.i16(s.tnp);
    w.i16(s.imp);
    w.i16(s.immc);
    w.flag(s.twalls);
    w.i16(s.rescode);
    w.flag(s.kbuf);
    w.flag(s.kmode);
    w.i16(s.dhhc);
    w.i16(s.dhp);
    w.flag(s.rc);
    w.i16(s.hm);
    w.i16(s.vm);
    w.u32(s.seed);
    w.i16(s.nd);
    w.flag(s.ww);
    for (int p = 1; p <= 4; ++p) {
        w.u8(s.counter[p]);
        w.i16(s.imc[p]);
        w.flag(s.prii[p]);
        w.i16(s.dlog[p]);
    }
    put_level(w, s.level);
    w.u32(static_cast<uint32_t>(r.stream.size()));
    w.s += r.stream;
    const Outcome& o = r.outcome;
    w.u32(o.passes);
    for (int p = 1; p <= 4; ++p) {
        w.i16(o.deathi[p]);
        w.i16(o.fragi[p]);
    }
    w.flag(o.td);
    w.u32(crc32(w.s, w.s.size()));
    return w.s;
}

Recording parse(const std::string& bytes, bool text) {
    if (bytes.size() < sizeof MAGIC + 2 || bytes.compare(0, sizeof MAGIC, MAGIC, sizeof MAGIC) != 0)
        throw Refusal{"it is not a recorded game"};
    Reader head(bytes, bytes.size());
    for (std::size_t i = 0; i < sizeof MAGIC; ++i) head.u8();
    const uint16_t version = head.u16();
    if (version > FORMAT_VERSION)
        throw Refusal{"it was recorded in format " + std::to_string(version) +
                      ", newer than this program reads (" + std::to_string(FORMAT_VERSION) + ")"};
    if (version == 0 || bytes.size() < sizeof MAGIC + 6) throw Refusal{DAMAGED};
    const std::size_t body = bytes.size() - 4;
    uint32_t sum = 0;
    for (int i = 3; i >= 0; --i) sum = sum << 8 | static_cast<uint8_t>(bytes[body + i]);
    if (sum != crc32(bytes, body)) throw Refusal{DAMAGED};

    Reader r(bytes, body);
    for (std::size_t i = 0; i < sizeof MAGIC + 2; ++i) r.u8();
    Recording out;
    Start& s = out.start;
    s.text = r.flag();
    if (s.text != text)
        throw Refusal{"it was recorded by " + program(s.text) + ", not by " + program(text)};
    s.ncycles = r.u16();
    s.fdel = r.i32();
    s.nump = r.i16();
    s.nofbts = r.i16();
    s.flp_i = r.i16();
    s.es = r.i16();
    for (int p = 1; p <= 4; ++p) s.ke[p] = r.text();
    s.hl = r.flag();
    s.hs = r.flag();
    s.rp = r.flag();
    s.tnp = r.i16();
    s.imp = r.i16();
    s.immc = r.i16();
    s.twalls = r.flag();
    s.rescode = r.i16();
    s.kbuf = r.flag();
    s.kmode = r.flag();
    s.dhhc = r.i16();
    s.dhp = r.i16();
    s.rc = r.flag();
    s.hm = r.i16();
    s.vm = r.i16();
    s.seed = r.u32();
    s.nd = r.i16();
    s.ww = r.flag();
    for (int p = 1; p <= 4; ++p) {
        s.counter[p] = r.u8();
        s.imc[p] = r.i16();
        s.prii[p] = r.flag();
        s.dlog[p] = r.i16();
    }
    get_level(r, s.level);
    out.stream = r.bytes(r.u32());
    Outcome& o = out.outcome;
    o.passes = r.u32();
    for (int p = 1; p <= 4; ++p) {
        o.deathi[p] = r.i16();
        o.fragi[p] = r.i16();
    }
    o.td = r.flag();
    if (!r.at_end()) throw Refusal{DAMAGED};
    // Values no game of this program can have: the players, the screen mode, a cell size as
    // the settings file takes it for one of the modes (the one chosen for the next start, which
    // need not be the screen the game was played on), an arena as the program sizes it, and
    // the level laid on it. Every delay a settings file can hold is one a game can be played
    // at. coiltxt always plays 80 x 49; coilgfx fits whole cells into the screen of the
    // recorded mode, above the score line (11 pixel rows), and never more cells than the grid
    // holds.
    static const int width[5] = {0, 640, 800, 1024, 1280}, height[5] = {0, 480, 600, 768, 1024};
    const bool mode =
        s.rescode >= 1 && s.rescode <= 4 && 80 * s.es >= width[1] && 10 * s.es <= width[4];
    const bool arena_fits =
        s.text ? s.hm == 80 && s.vm == 49
               : mode && s.hm >= 3 && s.vm >= 3 && s.hm * s.es <= width[s.rescode] &&
                     s.vm * s.es <= height[s.rescode] - 11 && s.hm <= MAPW_GFX && s.vm <= MAPH_GFX;
    const bool sound =
        s.nump >= 0 && s.nump <= 4 && s.nofbts >= 0 && s.nofbts <= 4 && mode && arena_fits;
    if (!sound || count_passes(out.stream) != o.passes) throw Refusal{DAMAGED};
    // The set-up clears the arena before the walls file is laid: only walls can stand there.
    // Beyond it the grid may keep what an earlier, larger arena left.
    // coiltxt never uses column 0 and row 0.
    for (int x = 0; x < MAPW_TXT; ++x)
        for (int y = 0; y < MAPH_TXT; ++y) {
            const uint8_t c = s.level[x][y];
            if (x < s.hm && y < s.vm && c != 0 && c != 5) throw Refusal{DAMAGED};
            if (s.text && (x == 0 || y == 0) && c != 0) throw Refusal{DAMAGED};
        }
    return out;
}

const Recording& current() { return st.r; }

Outcome outcome_now() {
    Outcome o;
    o.passes = st.passes;
    for (int p = 1; p <= 4; ++p) {
        o.deathi[p] = arena.DEATHI[p];
        o.fragi[p] = arena.FRAGI[p];
    }
    o.td = arena.TD;
    return o;
}

void load(const std::string& name) {
    plat::ByteIn f;
    f.open(name);
    std::string bytes;
    while (!f.eof()) bytes += static_cast<char>(f.read());
    f.close();
    try {
        st.r = parse(bytes, text_build);
    } catch (const Refusal& e) {
        plat::fatal(1, "cannot replay \"" + name + "\": " + e.reason);
    }
    st.replay = true;
}

void replay() {
    play();
    show(st.left_early ? TITLE_LEFT : TITLE_ENDED);
    end_screen();
    if (!st.left_early && !(outcome_now() == st.r.outcome))
        plat::fatal(1, "the replay went differently from the recorded game");
}

bool replaying() { return st.replay; }

void play_live(const Start& start, bool (*more)(std::string& stream, Outcome& outcome),
               void (*keys)()) {
    st = State{};
    st.replay = true;
    st.r.start = start;
    st.r.stream.reserve(STREAM_CAPACITY);
    st.r.outcome.passes = UINT32_MAX;
    st.live_more = more;
    st.live_keys = keys;
    play();
    st.live_more = nullptr;
    st.live_keys = nullptr;
    st.replay = false;
}

Recording so_far() {
    Recording r;
    r.start = st.r.start;
    r.outcome = outcome_now();
    if (st.replay) {
        // A live replay's stream may hold passes that have come but are not played yet.
        uint32_t n = st.passes;
        std::size_t pos = 0;
        while (n > 0 && pos < st.r.stream.size()) {
            const uint32_t v = Reader::read_count(st.r.stream, pos, st.r.stream.size());
            if (v % 2 == 0) {
                const uint32_t run = std::min(v / 2, n);
                put_count(r.stream, 2 * run);
                n -= run;
                continue;
            }
            put_count(r.stream, v);
            r.stream.append(st.r.stream, pos, v / 2);
            pos += v / 2;
            --n;
        }
        return r;
    }
    r.stream = st.r.stream;
    if (st.empty_run > 0) put_count(r.stream, 2 * st.empty_run);
    return r;
}

uint32_t pass_number() { return st.passes; }

std::string_view pass_keys() {
    return {reinterpret_cast<const char*>(st.pass_keys.data()), st.pass_len};
}

bool left_early() { return st.left_early; }

void reset() { st = State{}; }

void settings() {
    if (st.replay) apply(st.r.start);
    else if (!st.in_memory) INIT();
}

void settings_in_memory(bool on) { st.in_memory = on; }

bool writes_settings() { return !st.replay && !st.in_memory; }

void seed_random() {
    if (st.replay) plat::randseed(st.r.start.seed);
    else st.r.start.seed = plat::randomize();
}

void lay_walls() {
    if (st.replay) {
        lay_level(st.r.start.level);
        return;
    }
    WALLS();
    std::memcpy(st.r.start.level, arena.MAP, sizeof arena.MAP);
}

void begin() {
    st.passes = 0;
    if (st.replay) {
        st.pos = 0;
        st.run_left = 0;
        st.left_early = false;
        next_pass();
        show(TITLE_REPLAY);
        return;
    }
    st.recording = true;
    const uint32_t seed = st.r.start.seed;
    CO level;
    std::memcpy(level, st.r.start.level, sizeof level);
    st.r.start = capture();
    st.r.start.seed = seed;
    std::memcpy(st.r.start.level, level, sizeof level);
    st.r.stream.clear();
    st.r.stream.reserve(STREAM_CAPACITY);
    st.overflow = false;
    st.pass_len = 0;
    st.empty_run = 0;
}

void delay(uint16_t ms) {
    if (!st.replay) {
        plat::delay(ms);
        return;
    }
    // The delay only spaces the passes out, so the viewer's Esc and p act at once, however long
    // the recorded delay is; other keys do nothing, and the delay goes on to its end.
    for (bool resume = false; !arena.EXT && plat::delay_or_key(ms, resume); resume = true)
        viewer_keys();
}

bool key_waiting(bool paused, int paused_wait_ms) {
    if (!st.replay && st.fed_at < st.fed_n) return true;
    if (!st.replay) return paused ? plat::keypressed_wait(paused_wait_ms) : plat::keypressed();
    show(paused ? TITLE_PAUSED : TITLE_REPLAY);
    if (st.live_more) {
        // Paused passes of a live game are paced by their arrival.
        if (st.keys_left == 0 && paused) viewer_keys();
        return st.keys_left > 0;
    }
    if (st.keys_left == 0 && paused) {
        // A paused pass waited about this long while the game was recorded.
        plat::keypressed_wait(paused_wait_ms);
        viewer_keys();
    }
    return st.keys_left > 0;
}

uint8_t read_key() {
    if (st.replay) {
        // A pass never ends within an extended key; should one do so, the missing code is 0.
        if (st.keys_left == 0) return 0;
        --st.keys_left;
        return static_cast<uint8_t>(st.r.stream[st.keys_at++]);
    }
    const uint8_t c = st.fed_at < st.fed_n ? st.fed[st.fed_at++] : plat::readkey();
    if (st.pass_len < PASS_CAPACITY) st.pass_keys[st.pass_len++] = c;
    else st.overflow = true;
    return c;
}

void feed_key(uint8_t c) {
    if (st.fed_n < FED_CAPACITY) st.fed[st.fed_n++] = c;
}

void end_pass() {
    ++st.passes;
    st.fed_n = st.fed_at = 0;
    if (st.replay) {
        viewer_keys();
        // A recording ends with the pass that ended its game.
        if (st.passes >= st.r.outcome.passes) arena.EXT = true;
        next_pass();
        return;
    }
    if (st.overflow) return;
    if (st.pass_len == 0) {
        if (++st.empty_run == 0x7FFFFFFF) st.overflow = !flush_run();
        return;
    }
    std::string& s = st.r.stream;
    st.overflow = !flush_run() || !put_count(s, static_cast<uint32_t>(2 * st.pass_len + 1)) ||
                  s.size() + st.pass_len > s.capacity();
    if (!st.overflow) s.append(reinterpret_cast<const char*>(st.pass_keys.data()), st.pass_len);
    st.pass_len = 0;
}

bool save() {
    if (st.replay || !st.recording) return false;
    st.recording = false;
    if (st.overflow) return false;
    st.overflow = !flush_run();
    if (st.overflow) return false;
    st.r.outcome = outcome_now();
    return plat::try_replace_file(LAST_FILE, encode(st.r)).code == 0;
}

void save_closed() {
    if (st.replay || !st.recording) return;
    // Esc read in the pass under way: its replay ends at the same point, having run the same
    // ticks. A close comes at a wait point, never halfway through an extended key.
    if (st.pass_len < PASS_CAPACITY) st.pass_keys[st.pass_len++] = 27;
    else st.overflow = true;
    end_pass();
    save();
}

}  // namespace rec
