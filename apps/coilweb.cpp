// coilweb: the game in a web page.
#include <cstdlib>

#include "arena/arena.h"
#include "display/display.h"
#include "game/game.h"
#include "platform/backend.h"
#include "platform/error.h"
#include "platform/pads.h"
#include "platform/web/web_backend.h"

int main() {
    plat::set_program_name("coilweb");
    text_build = false;
    plat::web::install();
    plat::set_pad_players(&pad_players());
    plat::set_close_handler(close_requested);
    if (startup()) main_menu();
    graph_done();
    // Once main has waited, returning from it no longer ends the program in the browser: the
    // page is told and the program ends here.
    plat::run_shutdown_hook();
    std::exit(0);
}
