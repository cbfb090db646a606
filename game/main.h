#pragma once
// The programs' main.

// The body of every program's main (coilgfx, coiltxt, coilweb): the program named, the
// recording of `--replay FILE` loaded, its back end installed, start-up, then the main menu, the
// replay or the network role, and the screen left. Returns the exit status: 1 when start-up
// failed its file checks. `--help` and `--version` print the usage line or the version and
// return 0 at once; any other command line ends the program with the usage line and status 1.
int run_program(const char* name, bool text, void (*install)(), int argc, char** argv);
