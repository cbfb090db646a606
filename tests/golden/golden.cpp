#include "tests/golden/golden.h"

#include <filesystem>
#include <random>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/headless.h"
#include "game/loop.h"
#include "game/record.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/fake/fake.h"
#include "platform/textscreen.h"
#include "tests/support/screen_text.h"

namespace golden {

namespace {

const std::string ARROWS("\x48\x4b\x4d\x50", 4);

void four_bots_kill(Config& c) {
    c.NCYCLES = 128;
    c.FDEL = 8;
    c.NUMP = 4;
    c.NOFBTS = 4;
    c.KMODE = true;
    c.TNP = 10;
    c.IMP = 0;
    c.DHP = 0;
    c.FLP_I = 40;
}

void humans_effects(Config& c) {
    c.NCYCLES = 20;
    c.FDEL = 50;
    c.NUMP = 3;
    c.NOFBTS = 1;
    c.IMP = 8;
    c.DHP = 8;
    c.IMMC = 30;
    c.DHHC = 30;
    c.KBUF = true;
    c.HL = false;
}

void open_border_relative(Config& c) {
    c.NCYCLES = 25;
    c.FDEL = 40;
    c.NUMP = 2;
    c.NOFBTS = 1;
    c.TWALLS = true;
    c.RC = true;
    c.KBUF = false;
    c.RP = true;
    c.RESCODE = 2;
    c.ES = 20;
}

// Cells so large that the arena is shorter than a new snake and the room it needs ahead.
void no_room(Config& c) {
    c.NUMP = 4;
    c.NOFBTS = 2;
    c.ES = 64;
}

void more_bots_than_snakes(Config& c) {
    c.NCYCLES = 128;
    c.FDEL = 8;
    c.NUMP = 2;
    c.NOFBTS = 4;
    c.KMODE = true;
    c.TWALLS = true;
    c.TNP = 6;
    c.IMP = 6;
    c.DHP = 6;
    c.IMMC = 40;
    c.DHHC = 40;
}

void arrows_relative_buffered(Config& c) {
    c.NCYCLES = 20;
    c.FDEL = 50;
    c.NUMP = 4;
    c.NOFBTS = 2;
    c.KE[4] = ARROWS;
    c.RC = true;
    c.KBUF = true;
    c.DHP = 5;
    c.DHHC = 60;
}

void shared_key_unbuffered(Config& c) {
    c.NCYCLES = 20;
    c.FDEL = 50;
    c.NUMP = 2;
    c.NOFBTS = 0;
    c.KE[1] = "wadx";
    c.KE[2] = "ijlw";
    c.KBUF = false;
    c.KMODE = false;
    c.TNP = 5;
}

// Immunity from almost every food, lasting longer than a game: the first game ends with it
// running.
void second_game_bots(Config& c) {
    c.NCYCLES = 20;
    c.FDEL = 50;
    c.NUMP = 4;
    c.NOFBTS = 3;
    c.IMP = 9;
    c.IMMC = 400;
    c.TNP = 2;
    c.DHP = 3;
    c.DHHC = 100;
    c.KMODE = true;
    c.KBUF = true;
}

void second_game_relative(Config& c) {
    c.NCYCLES = 20;
    c.FDEL = 50;
    c.NUMP = 3;
    c.NOFBTS = 2;
    c.IMP = 9;
    c.IMMC = 400;
    c.DHP = 4;
    c.DHHC = 80;
    c.RC = true;
}

}  // namespace

const std::vector<Game>& games() {
    static const std::vector<Game> all = {
        {"coilgfx_four_bots_kill", false, 1234, 20000, 1, false, four_bots_kill},
        {"coilgfx_humans_effects", false, 2345, 30000, 2, true, humans_effects},
        {"coilgfx_open_border_relative", false, 3456, 25000, 3, true, open_border_relative},
        {"coilgfx_no_room", false, 4567, 2000, 4, false, no_room},
        {"coiltxt_more_bots_than_snakes", true, 5678, 20000, 5, false, more_bots_than_snakes},
        {"coiltxt_arrows_relative_buffered", true, 6789, 30000, 6, true, arrows_relative_buffered},
        {"coiltxt_shared_key_unbuffered", true, 7890, 30000, 7, false, shared_key_unbuffered},
        {"coilgfx_second_game", false, 8901, 15000, 8, false, second_game_bots, 15000},
        {"coiltxt_second_game", true, 9012, 15000, 9, false, second_game_relative, 15000},
    };
    return all;
}

void PrintTo(const Game& g, std::ostream* os) { *os << g.name; }

std::string folder() { return GOLDEN_DIR; }

void prepare(const Game& g) {
    plat::set_throw_on_failure(true);
    plat::fake::install();
    for (const auto& e : std::filesystem::directory_iterator(TEST_DATA_DIR))
        std::filesystem::copy_file(e.path(), e.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    headless::Setup s;
    s.text = g.text;
    s.settings = headless::settings_of(".");
    g.settings(s.settings);
    s.seed = g.start_ms;
    // As the main menu's key '1' starts a game.
    s.settings_file = true;
    headless::prepare(s);
}

namespace {

// The keys of one game of g from t0 on the fake clock for length milliseconds: players' keys,
// food walls and steering, pauses; then the bytes last (Esc among them) and Enter on the end
// screen a second later.
void game_keys(const Game& g, std::mt19937& rng, uint32_t t0, uint32_t length,
               const std::string& last) {
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    // A key that is in no key string takes the game out of its first pause.
    plat::fake::keys_at(t0 + 300, "x");
    for (uint32_t t = t0 + 500; t < t0 + length; t += 60 + pick(400)) {
        const int humans = ::cfg.NUMP - ::cfg.NOFBTS;
        const int what = pick(20);
        if (what < 2) {
            plat::fake::keys_at(t, "/");
        } else if (what < 4) {
            plat::fake::keys_at(t, std::string(1, '\0') + ARROWS[pick(4)]);
        } else if (what == 4 && g.pauses) {
            plat::fake::keys_at(t, "p");
            t += 1500;
            plat::fake::keys_at(t, "x");
        } else if (humans > 0) {
            const int p = ::cfg.NOFBTS + 1 + pick(humans);
            const std::string& k = ::cfg.KE[p];
            // Now and then a key twice in a row, or two keys of one player at once.
            std::string keys(1, k[pick(4)]);
            if (what == 5) keys += keys;
            if (what == 6) keys += k[pick(4)];
            if (k == ARROWS) keys = std::string(1, '\0') + keys.substr(0, 1);
            plat::fake::keys_at(t, keys);
        }
    }
    plat::fake::keys_at(t0 + length, last);
    plat::fake::keys_at(t0 + length + 1000, "\r");
}

}  // namespace

void script(const Game& g) {
    std::mt19937 rng(g.script_seed);
    uint32_t t0 = g.start_ms;
    if (g.first_ms > 0) {
        // The first game ends with a food wall asked for in the pass that Esc ends.
        game_keys(g, rng, t0, g.first_ms, "/\x1b");
        t0 += g.first_ms + 1000;
    }
    game_keys(g, rng, t0, g.length_ms, "\x1b");
}

void play_script(const Game& g) {
    script(g);
    if (g.first_ms > 0) run_game();
    run_game();
}

std::string describe() {
    std::string s = "passes " + std::to_string(rec::outcome_now().passes) + "\n";
    s += std::string("no room ") + (::arena.TD ? "yes" : "no") + "\n";
    for (int p = 1; p <= 4; ++p)
        s += "player " + std::to_string(p) + ": deaths " + std::to_string(::arena.DEATHI[p]) +
             ", kills " + std::to_string(::arena.FRAGI[p]) + ", length " +
             std::to_string(::arena.NI[p]) + (::arena.LI[p] ? ", alive" : ", not on the arena") +
             "\n";
    s += "end screen:\n";
    std::vector<std::string> lines;
    for (int r = 1; r <= 8; ++r) {
        std::string l = text_build ? plat::txt::row_text(r) : gfx_line(r);
        l.erase(l.find_last_not_of(' ') + 1);
        lines.push_back(l);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (const auto& l : lines) s += "| " + l + "\n";
    s += "arena (" + std::to_string(::arena.HM) + " x " + std::to_string(::arena.VM) + "):\n";
    for (const auto& row : headless::picture()) s += row + "\n";
    return s;
}

}  // namespace golden
