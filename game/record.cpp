#include "game/record.h"

#include <array>
#include <cstring>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "platform/backend.h"
#include "platform/bytes.h"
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
    std::array<uint8_t, passes::PASS_CAPACITY> pass_keys{};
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

// Appends a count to a string whose room is reserved; false when the room would be exceeded.
bool put_in_room(std::string& out, uint32_t v) {
    if (out.size() + plat::count_size(v) > out.capacity()) return false;
    plat::put_count(out, v);
    return true;
}

// A text of a recording: its length byte, then its bytes.
void put_text(plat::ByteWriter& w, const std::string& t) {
    w.u8(static_cast<uint8_t>(t.size()));
    w.bytes(t);
}

std::string get_text(plat::ByteReader& r) { return std::string(r.bytes(r.u8())); }

// The grid in runs of equal cells, column by column.
void put_level(plat::ByteWriter& w, const CO& level) {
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

void get_level(plat::ByteReader& r, CO& level) {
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

bool flush_run() {
    if (st.empty_run == 0) return true;
    const bool ok = put_in_room(st.r.stream, 2 * st.empty_run);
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
    passes::Item it;
    // The stream was checked as it came in: whole counts and their keys.
    if (st.pos >= s.size() || !passes::next(s, st.pos, it)) return;
    if (it.keys.empty()) {
        st.run_left = it.passes - 1;
    } else {
        st.keys_at = static_cast<std::size_t>(it.keys.data() - s.data());
        st.keys_left = it.keys.size();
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
            while (c != 'p' && c != plat::CH_ESC);
            show(was);
        }
        if (c == plat::CH_ESC) {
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
        for (int16_t code = 1; code <= 4; ++code)
            if (screen_size(code).w == max_x() + 1) s.rescode = code;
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
    std::string out;
    plat::ByteWriter w(out);
    const Start& s = r.start;
    w.bytes({MAGIC, sizeof MAGIC});
    w.u16(FORMAT_VERSION);
    w.flag(s.text);
    w.u16(s.ncycles);
    w.i32(s.fdel);
    w.i16(s.nump);
    w.i16(s.nofbts);
    w.i16(s.flp_i);
    w.i16(s.es);
    for (int p = 1; p <= 4; ++p) put_text(w, s.ke[p]);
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
    w.bytes(r.stream);
    put_outcome(w, r.outcome);
    w.u32(crc32(out, out.size()));
    return out;
}

Recording parse(const std::string& bytes, bool text) {
    if (bytes.size() < sizeof MAGIC + 2 || bytes.compare(0, sizeof MAGIC, MAGIC, sizeof MAGIC) != 0)
        throw Refusal{"it is not a recorded game"};
    const uint16_t version = plat::ByteReader(bytes, sizeof MAGIC).u16();
    if (version > FORMAT_VERSION)
        throw Refusal{"it was recorded in format " + std::to_string(version) +
                      ", newer than this program reads (" + std::to_string(FORMAT_VERSION) + ")"};
    if (version == 0 || bytes.size() < sizeof MAGIC + 6) throw Refusal{DAMAGED};
    const std::size_t body = bytes.size() - 4;
    uint32_t sum = 0;
    for (int i = 3; i >= 0; --i) sum = sum << 8 | static_cast<uint8_t>(bytes[body + i]);
    if (sum != crc32(bytes, body)) throw Refusal{DAMAGED};

    plat::ByteReader r(std::string_view(bytes).substr(0, body), sizeof MAGIC + 2);
    Recording out;
    Start& s = out.start;
    s.text = r.flag();
    if (!r.ok) throw Refusal{DAMAGED};
    if (s.text != text)
        throw Refusal{"it was recorded by " + program(s.text) + ", not by " + program(text)};
    s.ncycles = r.u16();
    s.fdel = r.i32();
    s.nump = r.i16();
    s.nofbts = r.i16();
    s.flp_i = r.i16();
    s.es = r.i16();
    for (int p = 1; p <= 4; ++p) s.ke[p] = get_text(r);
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
    const Outcome& o = out.outcome = get_outcome(r);
    if (!r.done()) throw Refusal{DAMAGED};
    // Values no game of this program can have: the players, the screen mode, a cell size as
    // the settings file takes it for one of the modes (the one chosen for the next start, which
    // need not be the screen the game was played on), an arena as the program sizes it, and
    // the level laid on it. Every delay a settings file can hold is one a game can be played
    // at. coiltxt always plays 80 x 49; coilgfx fits whole cells into the screen of the
    // recorded mode, above the score line (11 pixel rows), and never more cells than the grid
    // holds.
    const ScreenSize screen = screen_size(s.rescode);
    const bool mode = s.rescode >= 1 && s.rescode <= 4 && 80 * s.es >= screen_size(1).w &&
                      10 * s.es <= screen_size(4).w;
    const bool arena_fits = s.text ? s.hm == 80 && s.vm == 49
                                   : mode && s.hm >= 3 && s.vm >= 3 && s.hm * s.es <= screen.w &&
                                         s.vm * s.es <= screen.h - 11 && s.hm <= MAPW_GFX &&
                                         s.vm <= MAPH_GFX;
    const bool sound =
        s.nump >= 0 && s.nump <= 4 && s.nofbts >= 0 && s.nofbts <= 4 && mode && arena_fits;
    uint32_t recorded = 0;
    if (!sound || !passes::count(out.stream, recorded) || recorded != o.passes)
        throw Refusal{DAMAGED};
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

bool replaying() { return st.replay; }

void show_end() { show(st.left_early ? TITLE_LEFT : TITLE_ENDED); }

void load_live(const Start& start, bool (*more)(std::string& stream, Outcome& outcome),
               void (*keys)()) {
    st = State{};
    st.replay = true;
    st.r.start = start;
    st.r.stream.reserve(STREAM_CAPACITY);
    st.r.outcome.passes = UINT32_MAX;
    st.live_more = more;
    st.live_keys = keys;
}

void unload_live() {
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
        r.stream = passes::first(st.r.stream, st.passes);
        return r;
    }
    r.stream = st.r.stream;
    if (st.empty_run > 0) passes::append_empty(r.stream, st.empty_run);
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
    if (st.pass_len < passes::PASS_CAPACITY) st.pass_keys[st.pass_len++] = c;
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
    st.overflow = !flush_run() || !put_in_room(s, static_cast<uint32_t>(2 * st.pass_len + 1)) ||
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
    if (st.pass_len < passes::PASS_CAPACITY) st.pass_keys[st.pass_len++] = plat::CH_ESC;
    else st.overflow = true;
    end_pass();
    save();
}

}  // namespace rec
