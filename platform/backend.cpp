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
// What was recorded: nothing, a close, or a hangup or termination (which a close does not
// replace).
enum : int { OPEN, CLOSED, HUNG_UP, TERMINATED };
static_assert(std::atomic<int>::is_always_lock_free);

// What the program installed, and the close event; every member has its program-start value.
struct BackendState {
    Backend* active = nullptr;              // the back end in use
    void (*close_handler)(bool) = nullptr;  // what a close does (run_program installs it)
    // A close or hangup recorded and not yet acted on. Lock-free, so that a signal handler may
    // set it.
    std::atomic<int> closing{OPEN};
    int extra_fd = -1;                // what else a wait watches (network play), or -1
    bool (*extra_ready)() = nullptr;  // called when that descriptor is readable
    bool in_ready = false;            // extra_ready is running
    char title[128] = "";             // the title last shown (the window keeps a pointer to it)
};
BackendState st;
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

void set_backend(Backend* b) { st.active = b; }
Backend* backend() { return st.active; }

void pump(int wait_ms) {
    if (st.active) st.active->pump(wait_ms);
    wait_fd_ready();
    if (close_pending()) close_now();
}

void pump_until(deadline_clock::time_point deadline) {
    if (st.active) st.active->pump_until(deadline);
    else std::this_thread::sleep_until(deadline);
    wait_fd_ready();
    if (close_pending()) close_now();
}

void wake() {
    if (st.active) st.active->wake();
}

void set_wait_fd(int fd, bool (*ready)()) {
    st.extra_fd = fd;
    st.extra_ready = ready;
}
int wait_fd() { return st.extra_fd; }
bool wait_fd_ready() {
    if (!wait_fd_free()) return false;
    // Cleared also when the handler ends by a failure's exception (tests).
    struct Running {
        Running() { st.in_ready = true; }
        ~Running() { st.in_ready = false; }
    } running;
    return st.extra_ready();
}
bool wait_fd_free() { return st.extra_ready && !st.in_ready; }

void set_title_status(const char* status) {
    std::snprintf(st.title, sizeof st.title, "%s%s%s", program_name().c_str(), *status ? ": " : "",
                  status);
    if (st.active) st.active->title(st.title);
}

void set_close_handler(void (*handler)(bool)) { st.close_handler = handler; }

void request_close() {
    int open = OPEN;
    st.closing.compare_exchange_strong(open, CLOSED);
}

void request_hangup() { st.closing = HUNG_UP; }
void request_terminate() { st.closing = TERMINATED; }

bool close_pending() { return st.closing != OPEN; }

void close_now() {
    // The handler may pump again (leaving the screen does): that pump must not close again.
    const int how = st.closing.exchange(OPEN);
    const bool signalled = how == HUNG_UP || how == TERMINATED;
    if (st.close_handler) st.close_handler(signalled);
    run_shutdown_hook();
    std::exit(!signalled ? 0 : 128 + (how == HUNG_UP ? SIGHUP : SIGTERM));
}

}  // namespace plat
