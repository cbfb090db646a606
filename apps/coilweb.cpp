// coilweb: the game in a web page.
#include <cstdlib>

#include "arena/arena.h"
#include "display/display.h"
#include "game/game.h"
#include "platform/backend.h"
#include "platform/error.h"
#include "platform/web/web_backend.h"

int main() {
    plat::set_program_name("coilweb");
    TEXTBUILD = false;
    plat::web::install();
    plat::set_close_handler(CLOSE_REQUESTED);
    if (STARTUP()) MAIN_MENU();
    GRAPH_DONE();
    // Once main has waited, returning from it no longer ends the program in the browser: the
    // page is told and the program ends here.
    plat::run_shutdown_hook();
    std::exit(0);
}
