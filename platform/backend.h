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
    // events and the time together does it in one sleep. A recorded close ends the wait.
    virtual void pump_until(deadline_clock::time_point deadline);
    // Shows text as the window's or the terminal's title, where it has one; the text stays
    // valid until the next call.
    virtual void title(const char* text) { (void)text; }
    // Something arrived for the program that the back end's own events do not bring (network
    // play's messages in the browser): a pump's wait for events ends. A native back end learns
    // of them through the wait descriptor instead.
    virtual void wake() {}
};

// The active back end; none (nullptr) means nothing is shown and no key arrives by itself.
void set_backend(Backend* b);
Backend* backend();
// pump of the active back end, if there is one; then a recorded close is acted on.
void pump(int wait_ms);
// pump_until of the active back end, or a sleep to the deadline without one; then a recorded
// close is acted on.
void pump_until(deadline_clock::time_point deadline);
// wake of the active back end, if there is one.
void wake();

// What the title says beside the program's name ("coilgfx: replay"); "" for the name alone.
// At most 80 characters; nothing is allocated.
void set_title_status(const char* status);

// The player closed the window (or the terminal went away). The back end only records it with
// request_close; when its pump has returned, pump above runs the handler the program installed
// and ends the program, so the game acts on the close at the wait point it was in, never from
// inside the back end's event handling. Without a handler the program just ends.
// request_hangup records a hangup signal of the terminal the same way (it may be called from
// a signal handler): the handler is told so, and the program ends with status 128 + SIGHUP;
// request_terminate the same for SIGTERM (128 + SIGTERM).
void set_close_handler(void (*handler)(bool hangup));
void request_close();
void request_hangup();
void request_terminate();
// A close was recorded: a back end that waits in a loop of its own stops waiting.
bool close_pending();
// Acts on the close at once, for a page that is going away and cannot wait for the next pump.
[[noreturn]] void close_now();

// One more file descriptor for the back ends' one sleep (network play's socket; -1: none).
// When it is readable during a wait, the back end calls wait_fd_ready, and a pump's wait for
// events ends if that says so; a pump_until sleeps on to its deadline. pump and pump_until
// call it after every wait too, so that the watcher keeps its own timers.
// The handler never runs inside itself: a wait_fd_ready from within it returns false at once.
void set_wait_fd(int fd, bool (*ready)());
int wait_fd();
bool wait_fd_ready();
// A handler is installed and is not running now: something that holds the program up for long
// outside a wait (a file being flushed) may call wait_fd_ready meanwhile, so that network play
// keeps its connections.
bool wait_fd_free();

}  // namespace plat
