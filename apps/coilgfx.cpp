// coilgfx: the game in a window.
#include "game/main.h"
#include "game/net/netplay.h"
#include "game/pads.h"
#include "platform/pads.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// The window, and the game controllers told who the players are.
void install() {
    plat::sdl::install();
    plat::set_pad_players(&pad_players());
}

}  // namespace

int main(int argc, char** argv) {
    netplay::install();
    return run_program("coilgfx", false, install, argc, argv);
}
