#include "game/main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "game/hooks.h"
#include "game/menu.h"
#include "game/record.h"
#include "game/replay.h"
#include "platform/backend.h"
#include "platform/error.h"
#include "version.h"

namespace {

// Network play, where the program installed it, gives the line with its options.
std::string usage(const char* name) {
    if (net_hooks.usage) return net_hooks.usage(name);
    return "usage: " + std::string(name) + " [--replay FILE]";
}

}  // namespace

int run_program(const char* name, bool text, void (*install)(), int argc, char** argv) {
    plat::set_program_name(name);
    text_build = text;
    // The command line is read, and a recording refused, before anything is shown.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s\n", usage(name).c_str());
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", name, COIL_VERSION);
        return 0;
    }
    const bool network = argc > 1 && net_hooks.arguments && net_hooks.arguments(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--replay") == 0) rec::load(argv[2]);
    else if (argc > 1 && !network) plat::fatal(1, usage(name));
    install();
    plat::set_close_handler(close_requested);
    // A start that failed its file checks ends silently or after the damaged-files screen,
    // but with a status that says it failed.
    const bool checked = startup();
    if (checked) {
        if (rec::replaying()) rec::replay();
        else if (!(network && net_hooks.run())) main_menu();
    }
    graph_done();
    return checked ? 0 : 1;
}
