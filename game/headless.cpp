#include "game/headless.h"

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/messages.h"
#include "files/strings.h"
#include "game/input.h"
#include "game/loop.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/textscreen.h"

namespace headless {

namespace {

// The headless game's own counts.
struct State {
    uint32_t ticks = 0;       // passes of this game that ticked
    bool fake_clock = false;  // the start turned the fake clock on
};
State st;

std::string in_folder(const std::string& folder, const std::string& name) {
    return folder.empty() || folder == "." ? name : folder + "/" + name;
}

// The message table of folder, and the data files it names in that folder too.
void read_messages(const std::string& folder) {
    load_spath();
    DECODE_SPATH();
    strs.SPATH = in_folder(folder, strs.SPATH);
    READ_STRINGS();
    for (int k : {MSG_SETTINGS_FILE, MSG_WALLS_FILE})
        strs.STR_A[k] = in_folder(folder, strs.STR_A[k]);
}

void set_clock(const Setup& s) {
    st.fake_clock = !s.real_clock;
    plat::use_fake_clock(st.fake_clock);
    if (st.fake_clock) plat::advance_fake_clock(s.seed);
}

// The screen in memory given up after the set-up: every drawing is clipped away from then on.
void stop_drawing() {
    plat::gfx::close();
    plat::txt::close();
}

// A key of nobody's that does nothing in a game but end its pause: the first byte, 'x' before
// the others, that is in no key string and is neither Esc nor the food wall's nor the pause's
// key. Should the key strings hold every byte, 'p' does it: just out of the pause, it does not
// pause again.
uint8_t nobodys_key() {
    auto free = [](int c) {
        if (c == plat::CH_ESC || c == '/' || c == 'p') return false;
        for (int p = 1; p <= 4; ++p)
            if (cfg.KE[p].find(static_cast<char>(c)) != std::string::npos) return false;
        return true;
    };
    if (free('x')) return 'x';
    for (int c = 1; c < 256; ++c)
        if (free(c)) return static_cast<uint8_t>(c);
    return 'p';
}

}  // namespace

Config settings_of(const std::string& folder) {
    read_messages(folder);
    INIT();
    return cfg;
}

void prepare(const Setup& s) {
    if (!s.next_game) reset_all();
    st = State{};
    text_build = s.text;
    set_clock(s);
    read_messages(s.folder);
    if (!s.walls.empty()) strs.STR_A[MSG_WALLS_FILE] = s.walls;
    cfg = s.settings;
    // As reading the settings file leaves it.
    cfg.LMIN = 0;
    rec::settings_in_memory(!s.settings_file);
    const int16_t rescode = cfg.RESCODE;
    if (s.screen != 0) cfg.RESCODE = s.screen;
    GRAPH_INIT();
    cfg.RESCODE = rescode;
    arena_size();
}

void start(const Setup& s) {
    prepare(s);
    game_setup();
    if (!s.draw) stop_drawing();
    if (!s.paused) plat::push_key(nobodys_key());
}

void start_replay(const std::string& file, const Setup& s) {
    if (!s.next_game) reset_all();
    st = State{};
    text_build = s.text;
    set_clock(s);
    read_messages(s.folder);
    rec::load(file);
    // The screen the recording was made on.
    rec::settings();
    GRAPH_INIT();
    game_setup();
    if (!s.draw) stop_drawing();
}

bool tick_part() {
    if (game.PAUSE) return false;
    tick();
    ++st.ticks;
    return true;
}

void input_part(std::string_view keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto c = static_cast<uint8_t>(keys[i]);
        // An extended key's two bytes arrive together, or not at all when the queue is full:
        // a lone 0 would make the input stage wait for a code that never comes.
        if (c != 0) plat::push_key(c);
        else plat::push_extended(i + 1 < keys.size() ? static_cast<uint8_t>(keys[++i]) : 0);
    }
    input_stage();
}

bool pass(std::string_view keys) {
    if (ended()) return false;
    tick_part();
    input_part(keys);
    return !ended();
}

// The game loop runs its first pass whatever the set-up found, and ends after a pass that ended
// the game.
bool ended() { return arena.EXT && rec::outcome_now().passes > 0; }

uint32_t run(uint32_t n) {
    uint32_t k = 0;
    for (; k < n && !ended(); ++k) pass();
    return k;
}

Outcome outcome() {
    Outcome o;
    o.passes = rec::outcome_now().passes;
    o.ticks = st.ticks;
    o.ended = ended();
    o.no_room = arena.TD;
    for (int p = 1; p <= 4; ++p) {
        o.deaths[p] = arena.DEATHI[p];
        o.kills[p] = arena.FRAGI[p];
        o.length[p] = arena.NI[p];
        o.alive[p] = arena.LI[p];
    }
    return o;
}

std::vector<std::string> picture() {
    std::vector<std::string> rows;
    const int b = text_build ? 1 : 0;
    for (int y = b; y < b + arena.VM; ++y) {
        std::string row;
        for (int x = b; x < b + arena.HM; ++x) {
            const uint8_t v = on_grid(x, y) ? arena.MAP[x][y] : 5;
            char c = v == 0 ? '.' : v == 5 ? '#' : static_cast<char>('0' + v);
            if (v == 0 && x == food.XPI[1] && y == food.YPI[1]) c = '*';
            for (int p = 1; p <= 4; ++p)
                if (arena.LI[p] && arena.PIX[p][1] == x && arena.PIY[p][1] == y && v == p)
                    c = static_cast<char>('a' + p - 1);
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

bool save_recording() { return rec::save(); }

void finish() {
    graph_done();
    if (st.fake_clock) plat::use_fake_clock(false);
    st.fake_clock = false;
}

}  // namespace headless
