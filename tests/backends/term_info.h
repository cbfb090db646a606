#pragma once
// The terminfo entry of a terminal type, loaded as curses loads it at start, for tests that
// drive the painter without curses' screen; kept apart, since the terminfo header's macros
// clash with ordinary names.
#include <string>

namespace term_info {

// Loads the entry (replacing one loaded before); false when there is none.
bool load(const std::string& name);
// Its number of colours (-1 when it names none).
int colors();
// Frees the entry loaded last.
void drop();

}  // namespace term_info
