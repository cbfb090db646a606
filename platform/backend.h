#pragma once
// The link between the runtime and what reaches the eye: a window or a terminal.
#include <chrono>

namespace plat {

using deadline_clock = std::chrono::steady_clock;

class Backend {
public:
    virtual ~Backend() = default;
    // Takes the events that arrived (keys into the key queue, window or terminal events) and
    // brings the visible picture up to date with the screen in memory. When wait_ms > 0 and
    // nothing arrives, it may wait up to that long for an event.
    virtual void pump(int wait_ms) = 0;
    // Does what pump does, then waits until the clock reaches deadline, taking events as they
    // arrive, and returns at the deadline: neither before it nor much after. This one sleeps
    // in pumps of whole milliseconds and then to the deadline; a back end that can wait for its
    // events and the time together does it in one sleep.
    virtual void pump_until(deadline_clock::time_point deadline);
};

// The active back end; none (nullptr) means nothing is shown and no key arrives by itself.
void set_backend(Backend* b);
Backend* backend();
// pump of the active back end, if there is one.
void pump(int wait_ms);

// What happens when the player closes the window (or the terminal goes away): installed by the
// program, called by the back end from inside pump. Without a handler the program just ends.
void set_close_handler(void (*handler)());
[[noreturn]] void request_close();

}  // namespace plat
