#include "platform/backend.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/error.h"

namespace plat {

namespace {
// What the program installed, and the close event; every member has its program-start value.
struct BackendState {
    Backend* active = nullptr;          // the back end in use
    void (*close_handler)() = nullptr;  // what a close does (run_program installs it)
    bool closing = false;               // a close was recorded and not yet acted on
};
BackendState st;
}  // namespace

void Backend::pump_until(deadline_clock::time_point deadline) {
    using std::chrono::milliseconds;
    auto left = std::chrono::duration_cast<milliseconds>(deadline - deadline_clock::now());
    do {
        pump(static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
        if (st.closing) return;
        left = std::chrono::duration_cast<milliseconds>(deadline - deadline_clock::now());
    } while (left.count() > 0);
    std::this_thread::sleep_until(deadline);
}

void set_backend(Backend* b) { st.active = b; }
Backend* backend() { return st.active; }

void pump(int wait_ms) {
    if (st.active) st.active->pump(wait_ms);
    if (st.closing) close_now();
}

void pump_until(deadline_clock::time_point deadline) {
    if (st.active) st.active->pump_until(deadline);
    else std::this_thread::sleep_until(deadline);
    if (st.closing) close_now();
}

void set_close_handler(void (*handler)()) { st.close_handler = handler; }

void request_close() { st.closing = true; }

bool close_pending() { return st.closing; }

void close_now() {
    // The handler may pump again (leaving the screen does): that pump must not close again.
    st.closing = false;
    if (st.close_handler) st.close_handler();
    run_shutdown_hook();
    std::exit(0);
}

}  // namespace plat
