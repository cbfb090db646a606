// coilsim: games of computer players without a screen, through the headless entry, as a quick
// look at what the rules make of a set of settings (or of a change of the rules). Game k of N
// plays with seed S + k - 1, so the same command prints the same table. Each game runs until no
// room is left for a snake or for the food, or to the tick limit.
//
//   coilsim [--games N] [--seed S] [--program coilgfx|coiltxt] [--snakes N] [--ticks N]
//           [--density PER_MILLE] [--resolution 1-4] [--cell PIXELS] [--reversal TENTHS]
//           [--immunity TENTHS] [--immunity-ticks N] [--double-head TENTHS]
//           [--double-head-ticks N] [--kill-mode 0|1] [--open-border 0|1] [--food-follows 0|1]
//           [--data FOLDER]
//
// The settings start from the settings file of the data folder (the strings file and the walls
// file are read there too); nothing is written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "files/settings.h"
#include "game/headless.h"
#include "platform/error.h"

namespace {

const char* const USAGE =
    "usage: coilsim [--games N] [--seed S] [--program coilgfx|coiltxt] [--snakes N]\n"
    "               [--ticks N] [--density PER_MILLE] [--resolution 1-4]\n"
    "               [--cell PIXELS] [--reversal TENTHS] [--immunity TENTHS]\n"
    "               [--immunity-ticks N] [--double-head TENTHS]\n"
    "               [--double-head-ticks N] [--kill-mode 0|1] [--open-border 0|1]\n"
    "               [--food-follows 0|1] [--data FOLDER]\n";

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr, "coilsim: %s\n%s", why.c_str(), USAGE);
    std::exit(2);
}

// A whole number within lo..hi, or the usage.
long number(const char* option, const char* text, long lo, long hi) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || v < lo || v > hi)
        usage(std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " +
              std::to_string(hi));
    return v;
}

struct Options {
    long games = 10, ticks = 3000;
    uint32_t seed = 1;
    bool text = false;
    std::string data = COIL_DATA_DIR;
    // Settings given on the command line, -1 where the settings file's value stays.
    long snakes = 4, density = -1, resolution = -1, cell = -1, reversal = -1, immunity = -1,
         immunity_ticks = -1, double_head = -1, double_head_ticks = -1, kill_mode = -1,
         open_border = -1, food_follows = -1;
};

Options parse(int argc, char** argv) {
    Options o;
    struct Number {
        const char* name;
        long* value;
        long lo, hi;
    } const numbers[] = {
        {"--games", &o.games, 1, 100000},
        {"--ticks", &o.ticks, 1, 100000000},
        {"--snakes", &o.snakes, 1, 4},
        {"--density", &o.density, 0, 250},
        {"--resolution", &o.resolution, 1, 4},
        {"--cell", &o.cell, 8, 128},
        {"--reversal", &o.reversal, 0, 10},
        {"--immunity", &o.immunity, 0, 10},
        {"--immunity-ticks", &o.immunity_ticks, 0, 10000},
        {"--double-head", &o.double_head, 0, 10},
        {"--double-head-ticks", &o.double_head_ticks, 0, 1000},
        {"--kill-mode", &o.kill_mode, 0, 1},
        {"--open-border", &o.open_border, 0, 1},
        {"--food-follows", &o.food_follows, 0, 1},
    };
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(USAGE, stdout);
        std::exit(0);
    }
    for (int i = 1; i < argc; i += 2) {
        const char* opt = argv[i];
        if (i + 1 >= argc) usage(std::string(opt) + " wants a value");
        const char* val = argv[i + 1];
        bool known = false;
        for (const Number& n : numbers) {
            if (std::strcmp(opt, n.name) != 0) continue;
            *n.value = number(opt, val, n.lo, n.hi);
            known = true;
        }
        if (known) continue;
        if (std::strcmp(opt, "--seed") == 0) {
            o.seed = static_cast<uint32_t>(number(opt, val, 0, UINT32_MAX));
        } else if (std::strcmp(opt, "--program") == 0) {
            if (std::strcmp(val, "coilgfx") != 0 && std::strcmp(val, "coiltxt") != 0)
                usage("--program is coilgfx or coiltxt");
            o.text = std::strcmp(val, "coiltxt") == 0;
        } else if (std::strcmp(opt, "--data") == 0) {
            o.data = val;
        } else {
            usage(std::string("unknown option ") + opt);
        }
    }
    return o;
}

headless::Setup setup(const Options& o) {
    headless::Setup s;
    s.text = o.text;
    s.folder = o.data;
    s.draw = false;
    Config& c = s.settings;
    c = headless::settings_of(o.data);
    c.NUMP = static_cast<int16_t>(o.snakes);
    c.NOFBTS = static_cast<int16_t>(o.snakes);
    auto set = [](auto& field, long v) {
        if (v >= 0) field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    };
    set(c.FLP_I, o.density);
    set(c.RESCODE, o.resolution);
    set(c.ES, o.cell);
    set(c.TNP, o.reversal);
    set(c.IMP, o.immunity);
    set(c.IMMC, o.immunity_ticks);
    set(c.DHP, o.double_head);
    set(c.DHHC, o.double_head_ticks);
    set(c.KMODE, o.kill_mode);
    set(c.TWALLS, o.open_border);
    set(c.RP, o.food_follows);
    // The cell sizes the arena page allows in the mode.
    const int w = screen_size(c.RESCODE).w;
    if (!o.text && (c.ES * 80 < w || c.ES * 10 > w))
        usage("--cell at " + std::to_string(w) + " pixels wide is from " +
              std::to_string((w + 79) / 80) + " to " + std::to_string(w / 10));
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    plat::set_program_name("coilsim");
    const Options o = parse(argc, argv);
    headless::Setup s = setup(o);
    const Config& c = s.settings;
    if (o.text)
        std::printf("# %ld games of coiltxt's rules, %ld computer players, 80 x 49 cells", o.games,
                    o.snakes);
    else
        std::printf("# %ld games of coilgfx's rules, %ld computer players, mode %d, cells of %d",
                    o.games, o.snakes, c.RESCODE, c.ES);
    std::printf(", walls %d per mille, up to %ld ticks\n", c.FLP_I, o.ticks);
    std::printf("%5s %10s %8s %-9s", "game", "seed", "ticks", "end");
    for (long p = 1; p <= o.snakes; ++p) std::printf("  kills%ld deaths%ld", p, p);
    std::printf("\n");
    long all_ticks = 0, kills[5] = {}, deaths[5] = {}, no_room = 0;
    for (long g = 1; g <= o.games; ++g) {
        s.seed = o.seed + static_cast<uint32_t>(g - 1);
        headless::start(s);
        for (long ticks = 0; !headless::ended() && ticks < o.ticks;) {
            ticks += headless::tick_part();
            headless::input_part();
        }
        const headless::Outcome r = headless::outcome();
        headless::finish();
        all_ticks += r.ticks;
        no_room += r.no_room;
        std::printf("%5ld %10u %8u %-9s", g, s.seed, r.ticks, r.no_room ? "no room" : "limit");
        for (long p = 1; p <= o.snakes; ++p) {
            kills[p] += r.kills[p];
            deaths[p] += r.deaths[p];
            std::printf("  %6d %7d", r.kills[p], r.deaths[p]);
        }
        std::printf("\n");
    }
    std::printf("%5s %10s %8ld %-9s", "all", "", all_ticks,
                (std::to_string(no_room) + " no room").c_str());
    for (long p = 1; p <= o.snakes; ++p) std::printf("  %6ld %7ld", kills[p], deaths[p]);
    std::printf("\n");
    return 0;
}
