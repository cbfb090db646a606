// coiltxt: the game on an 80 x 50 terminal.
#include "game/main.h"
#include "game/net/netplay.h"
#include "platform/term/term_backend.h"

int main(int argc, char** argv) {
    netplay::install();
    return run_program("coiltxt", true, plat::term::install, argc, argv);
}
