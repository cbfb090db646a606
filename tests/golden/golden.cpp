#include "tests/golden/golden.h"

#include <filesystem>
#include <random>

#include "arena/arena.h"
#include "display/display.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "game/record.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/fake/fake.h"
#include "platform/textscreen.h"
#include "tests/support/screen_text.h"

namespace golden {

namespace {

const std::string ARROWS("\x48\x4b\x4d\x50", 4);

void four_bots_kill() {
    ::cfg.NCYCLES = 128;
    ::cfg.FDEL = 8;
    ::cfg.NUMP = 4;
    ::cfg.NOFBTS = 4;
    ::cfg.KMODE = true;
    ::cfg.TNP = 10;
    ::cfg.IMP = 0;
    ::cfg.DHP = 0;
    ::cfg.FLP_I = 40;
}

void humans_effects() {
    ::cfg.NCYCLES = 20;
    ::cfg.FDEL = 50;
    ::cfg.NUMP = 3;
    ::cfg.NOFBTS = 1;
    ::cfg.IMP = 8;
    ::cfg.DHP = 8;
    ::cfg.IMMC = 30;
    ::cfg.DHHC = 30;
    ::cfg.KBUF = true;
    ::cfg.HL = false;
}

void open_border_relative() {
    ::cfg.NCYCLES = 25;
    ::cfg.FDEL = 40;
    ::cfg.NUMP = 2;
    ::cfg.NOFBTS = 1;
    ::cfg.TWALLS = true;
    ::cfg.RC = true;
    ::cfg.KBUF = false;
    ::cfg.RP = true;
    ::cfg.RESCODE = 2;
    ::cfg.ES = 20;
}

// Cells so large that the arena is shorter than a new snake and the room it needs ahead.
void no_room() {
    ::cfg.NUMP = 4;
    ::cfg.NOFBTS = 2;
    ::cfg.ES = 64;
}

void more_bots_than_snakes() {
    ::cfg.NCYCLES = 128;
    ::cfg.FDEL = 8;
    ::cfg.NUMP = 2;
    ::cfg.NOFBTS = 4;
    ::cfg.KMODE = true;
    ::cfg.TWALLS = true;
    ::cfg.TNP = 6;
    ::cfg.IMP = 6;
    ::cfg.DHP = 6;
    ::cfg.IMMC = 40;
    ::cfg.DHHC = 40;
}

void arrows_relative_buffered() {
    ::cfg.NCYCLES = 20;
    ::cfg.FDEL = 50;
    ::cfg.NUMP = 4;
    ::cfg.NOFBTS = 2;
    ::cfg.KE[4] = ARROWS;
    ::cfg.RC = true;
    ::cfg.KBUF = true;
    ::cfg.DHP = 5;
    ::cfg.DHHC = 60;
}

void shared_key_unbuffered() {
    ::cfg.NCYCLES = 20;
    ::cfg.FDEL = 50;
    ::cfg.NUMP = 2;
    ::cfg.NOFBTS = 0;
    ::cfg.KE[1] = "wadx";
    ::cfg.KE[2] = "ijlw";
    ::cfg.KBUF = false;
    ::cfg.KMODE = false;
    ::cfg.TNP = 5;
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
    };
    return all;
}

void PrintTo(const Game& g, std::ostream* os) { *os << g.name; }

std::string folder() { return GOLDEN_DIR; }

void prepare(const Game& g) {
    reset_all();
    text_build = g.text;
    plat::set_throw_on_failure(true);
    plat::fake::install();
    plat::advance_fake_clock(g.start_ms);
    for (const auto& e : std::filesystem::directory_iterator(TEST_DATA_DIR))
        std::filesystem::copy_file(e.path(), e.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    ::strs.SPATH = "coilstrs.txt";
    READ_STRINGS();
    INIT();
    g.settings();
    SCH();
    INIT();
    GRAPH_INIT();
    arena_size();
}

void script(const Game& g) {
    std::mt19937 rng(g.script_seed);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    // A key that is in no key string takes the game out of its first pause.
    plat::fake::keys_at(g.start_ms + 300, "x");
    for (uint32_t t = g.start_ms + 500; t < g.start_ms + g.length_ms; t += 60 + pick(400)) {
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
    plat::fake::keys_at(g.start_ms + g.length_ms, "\x1b");
    plat::fake::keys_at(g.start_ms + g.length_ms + 1000, "\r");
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
    const int b = text_build ? 1 : 0;
    for (int y = b; y < b + ::arena.VM; ++y) {
        for (int x = b; x < b + ::arena.HM; ++x) {
            const uint8_t v = on_grid(x, y) ? ::arena.MAP[x][y] : 5;
            char c = v == 0 ? '.' : v == 5 ? '#' : static_cast<char>('0' + v);
            if (v == 0 && x == ::food.XPI[1] && y == ::food.YPI[1]) c = '*';
            for (int p = 1; p <= 4; ++p)
                if (::arena.LI[p] && ::arena.PIX[p][1] == x && ::arena.PIY[p][1] == y && v == p)
                    c = static_cast<char>('a' + p - 1);
            s += c;
        }
        s += "\n";
    }
    return s;
}

}  // namespace golden
