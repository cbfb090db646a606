// The least a terminal game at 125 ticks per second must do, to set the processor use and the
// wakeups of coiltxt against: one sleep per tick to an absolute deadline, then one write of
// 150 bytes (cursor addresses and characters from terminfo) to the terminal. Runs until killed.
//   floor_txt
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <string>

#include "bench/floor_tick.h"

int main() {
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return 1;
    const char* cup = tigetstr("cup");
    if (!cup || cup == reinterpret_cast<char*>(-1)) return 1;
    // One picture per row of 50: an address and enough characters for 150 bytes.
    std::string pictures[50];
    for (int r = 0; r < 50; ++r) {
        std::string& p = pictures[r];
        while (p.size() < 150) {
            p += tiparm(cup, r, static_cast<int>(p.size() % 70));
            p += "##########";
        }
        p.resize(150);
    }
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (unsigned tick = 0;; ++tick) {
        sleep_to_next_tick(next);
        const std::string& p = pictures[tick % 50];
        if (write(STDOUT_FILENO, p.data(), p.size()) < 0) return 1;
    }
}
