// coilgfx: the game in a window.
#include "game/game.h"
#include "platform/pads.h"
#include "platform/sdl/sdl_backend.h"

int main(int argc, char** argv) {
    return run_program("coilgfx", false, [] {
        plat::sdl::install();
        plat::set_pad_players(&pad_players());
    }, argc, argv);
}
