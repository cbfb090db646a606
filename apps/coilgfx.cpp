// coilgfx: the game in a window.
#include "arena/arena.h"
#include "display/display.h"
#include "game/game.h"
#include "game/record.h"
#include "platform/backend.h"
#include "platform/error.h"
#include "platform/sdl/sdl_backend.h"

int main(int argc, char** argv) {
    plat::set_program_name("coilgfx");
    text_build = false;
    // A recording is refused before anything is shown.
    if (argc > 1) rec::load(rec::replay_argument(argc, argv));
    plat::sdl::install();
    plat::set_pad_players(&pad_players());
    plat::set_close_handler(close_requested);
    // A start that failed its file checks ends silently or after the damaged-files screen,
    // but with a status that says it failed.
    const bool checked = startup();
    if (checked) {
        if (rec::replaying())
            rec::replay();
        else
            main_menu();
    }
    graph_done();
    return checked ? 0 : 1;
}
