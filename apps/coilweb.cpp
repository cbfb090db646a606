// coilweb: the game in a web page.
#include <cstdlib>

#include "game/game.h"
#include "platform/error.h"
#include "platform/pads.h"
#include "platform/web/web_backend.h"

namespace {

// The page's canvas and keys, and the game controllers told who the players are.
void install() {
    plat::web::install();
    plat::set_pad_players(&pad_players());
}

}  // namespace

int main() {
    char name[] = "coilweb";
    char* argv[] = {name, nullptr};
    const int status = run_program("coilweb", false, install, 1, argv);
    // Once main has waited, returning from it no longer ends the program in the browser: the
    // page is told and the program ends here.
    plat::run_shutdown_hook();
    std::exit(status);
}
