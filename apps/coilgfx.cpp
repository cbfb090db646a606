// coilgfx: the game in a window.
#include "arena/arena.h"
#include "display/display.h"
#include "game/game.h"
#include "platform/backend.h"
#include "platform/error.h"
#include "platform/sdl/sdl_backend.h"

int main() {
    plat::set_program_name("coilgfx");
    TEXTBUILD = false;
    plat::sdl::install();
    plat::set_pad_players(&pad_players());
    plat::set_close_handler(CLOSE_REQUESTED);
    if (STARTUP()) MAIN_MENU();
    GRAPH_DONE();
    return 0;
}
