#include "platform/backend.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/error.h"

namespace plat {

namespace {
Backend* active = nullptr;
void (*close_handler)() = nullptr;
bool closing = false;
int extra_fd = -1;
bool (*extra_ready)() = nullptr;
}  // namespace

void Backend::pump_until(deadline_clock::time_point deadline) {
    using std::chrono::milliseconds;
    auto left = std::chrono::duration_cast<milliseconds>(deadline - deadline_clock::now());
    do {
        pump(static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
        if (closing) return;
        left = std::chrono::duration_cast<milliseconds>(deadline - deadline_clock::now());
    } while (left.count() > 0);
    std::this_thread::sleep_until(deadline);
}

void set_backend(Backend* b) { active = b; }
Backend* backend() { return active; }

void pump(int wait_ms) {
    if (active) active->pump(wait_ms);
    wait_fd_ready();
    if (closing) close_now();
}

void pump_until(deadline_clock::time_point deadline) {
    if (active) active->pump_until(deadline);
    else std::this_thread::sleep_until(deadline);
    wait_fd_ready();
    if (closing) close_now();
}

void set_wait_fd(int fd, bool (*ready)()) {
    extra_fd = fd;
    extra_ready = ready;
}
int wait_fd() { return extra_fd; }
bool wait_fd_ready() { return extra_ready && extra_ready(); }

void set_close_handler(void (*handler)()) { close_handler = handler; }

void request_close() { closing = true; }

bool close_pending() { return closing; }

void close_now() {
    // The handler may pump again (leaving the screen does): that pump must not close again.
    closing = false;
    if (close_handler) close_handler();
    run_shutdown_hook();
    std::exit(0);
}

}  // namespace plat
