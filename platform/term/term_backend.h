#pragma once
// The terminal back end of coiltxt: the 80 x 50 text screen mirrored to a terminal through
// curses, and the terminal's keys into the DOS key queue.
namespace plat::term {

// Takes the terminal, once (a UTF-8 locale, curses, colours, hidden cursor, short escape delay) and
// becomes the active back end. Every way out gives the terminal back before anything is
// printed: the shutdown hook (graph_done, file errors), the end of the program, and SIGINT,
// SIGTERM, SIGHUP and SIGQUIT, after which the program ends with status 128 + the signal.
void install();

// Gives the terminal back at once; nothing is shown afterwards. Safe to call more than once.
void restore();

}  // namespace plat::term
