/*
 * Passes pumps, waits and titles to the active back end and turns a recorded close into the
 * program's end. A close request only sets an atomic flag. pump and pump_until look at it once the
 * back end has returned and the extra descriptor's watcher has run, then call close_now, which
 * does not return.
 */
#include "platform/backend.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/error.h"

namespace plat {

namespace {
Backend* active = nullptr;
void (*close_handler)(bool) = nullptr;
// What was recorded: nothing, a close, or a hangup (which a close does not replace). Lock-free,
// so that a signal handler may set it.
enum : int { OPEN, CLOSED, HUNG_UP };
std::atomic<int> closing{OPEN};
static_assert(std::atomic<int>::is_always_lock_free);
int extra_fd = -1;
bool (*extra_ready)() = nullptr;
}  // namespace

void Backend::pump_until(deadline_clock::time_point deadline) {
    using std::chrono::milliseconds;
    auto left = std::chrono::duration_cast<milliseconds>(deadline - deadline_clock::now());
    // Runs at least once, so events are taken even when the deadline has already passed.
    do {
        pump(static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
        if (close_pending()) return;
        left = std::chrono::duration_cast<milliseconds>(deadline - deadline_clock::now());
    } while (left.count() > 0);
    // The cast drops fractions: with 2.7 ms left the pump gets 2, and the rest is slept here.
    std::this_thread::sleep_until(deadline);
}

void set_backend(Backend* b) { active = b; }
Backend* backend() { return active; }

void pump(int wait_ms) {
    if (active) active->pump(wait_ms);
    wait_fd_ready();
    if (close_pending()) close_now();
}

void pump_until(deadline_clock::time_point deadline) {
    if (active) active->pump_until(deadline);
    else std::this_thread::sleep_until(deadline);
    wait_fd_ready();
    if (close_pending()) close_now();
}

void set_wait_fd(int fd, bool (*ready)()) {
    extra_fd = fd;
    extra_ready = ready;
}
int wait_fd() { return extra_fd; }
bool wait_fd_ready() { return extra_ready && extra_ready(); }

void set_title_status(const char* status) {
    // Static, because the text must stay valid until the next call.
    static char text[128];
    std::snprintf(text, sizeof text, "%s%s%s", program_name().c_str(), *status ? ": " : "", status);
    if (active) active->title(text);
}

void set_close_handler(void (*handler)(bool)) { close_handler = handler; }

void request_close() {
    int open = OPEN;
    // Replaces OPEN alone, so a hangup already recorded keeps its own exit status.
    closing.compare_exchange_strong(open, CLOSED);
}

void request_hangup() { closing = HUNG_UP; }

bool close_pending() { return closing != OPEN; }

void close_now() {
    // The handler may pump again (leaving the screen does): that pump must not close again.
    const bool hangup = closing.exchange(OPEN) == HUNG_UP;
    if (close_handler) close_handler(hangup);
    run_shutdown_hook();
    // SIGHUP is 1, so a hangup ends with status 129.
    std::exit(hangup ? 128 + SIGHUP : 0);
}

}  // namespace plat
