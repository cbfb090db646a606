#include "arena/arena.h"
#include "display/display.h"
#include "game/game.h"
#include "game/record.h"
#include "platform/backend.h"
#include "platform/error.h"

int run_program(const char* name, bool text, void (*install)(), int argc, char** argv) {
    plat::set_program_name(name);
    text_build = text;
    // A recording is refused before anything is shown.
    const bool network = argc > 1 && net_hooks.arguments && net_hooks.arguments(argc, argv);
    if (argc > 1 && !network) rec::load(rec::replay_argument(argc, argv));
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
