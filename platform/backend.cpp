#include "platform/backend.h"

#include <cstdlib>

#include "platform/error.h"

namespace plat {

namespace {
Backend* active = nullptr;
void (*close_handler)() = nullptr;
}  // namespace

void set_backend(Backend* b) { active = b; }
Backend* backend() { return active; }

void pump(int wait_ms) {
    if (active) active->pump(wait_ms);
}

void set_close_handler(void (*handler)()) { close_handler = handler; }

void request_close() {
    if (close_handler) close_handler();
    run_shutdown_hook();
    std::exit(0);
}

}  // namespace plat
