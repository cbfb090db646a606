// coilweb: the game in a web page.
#include <cstdlib>

#include "game/game.h"
#include "platform/error.h"
#include "platform/web/web_backend.h"

int main() {
    char name[] = "coilweb";
    char* argv[] = {name, nullptr};
    const int status = run_program("coilweb", false, plat::web::install, 1, argv);
    // Once main has waited, returning from it no longer ends the program in the browser: the
    // page is told and the program ends here.
    plat::run_shutdown_hook();
    std::exit(status);
}
