/*
 * Loading, querying and freeing all work on curses' global cur_term.
 */
#include "tests/backends/term_info.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace term_info {

bool load(const std::string& name) {
    drop();
    // With a null error pointer, setupterm would end the program on failure.
    int err = 0;
    return setupterm(name.c_str(), STDERR_FILENO, &err) == OK;
}

int colors() { return tigetnum("colors"); }

void drop() {
    if (cur_term) del_curterm(cur_term);
    cur_term = nullptr;
}

}  // namespace term_info
