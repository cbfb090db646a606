#pragma once
// The link between the runtime and what reaches the eye: a window or a terminal.

namespace plat {

class Backend {
public:
    virtual ~Backend() = default;
    // Takes the events that arrived (keys into the key queue, window or terminal events) and
    // brings the visible picture up to date with the screen in memory. When wait_ms > 0 and
    // nothing arrives, it may wait up to that long for an event.
    virtual void pump(int wait_ms) = 0;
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
