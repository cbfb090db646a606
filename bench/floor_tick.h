#pragma once
// The floor programs' clock: 125 ticks per second, each slept to its absolute deadline.
#include <time.h>

// Sleeps until the next tick's deadline, 8 ms after the one before (next holds it).
inline void sleep_to_next_tick(timespec& next) {
    next.tv_nsec += 8000000;
    if (next.tv_nsec >= 1000000000) {
        next.tv_nsec -= 1000000000;
        ++next.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0) {}
}
