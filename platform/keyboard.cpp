#include "platform/keyboard.h"

#include <deque>

#include "platform/backend.h"

namespace plat {

namespace {
// Far more than a PC's 16-key buffer: nothing a player types between two polls is lost.
constexpr std::size_t QUEUE_MAX = 1024;
std::deque<uint8_t> queue;
}  // namespace

void push_key(uint8_t c) {
    if (queue.size() < QUEUE_MAX) queue.push_back(c);
}

void push_extended(uint8_t scan) {
    if (queue.size() + 2 <= QUEUE_MAX) {
        queue.push_back(0);
        queue.push_back(scan);
    }
}

void clear_keys() { queue.clear(); }
int queued_keys() { return static_cast<int>(queue.size()); }

bool keypressed() {
    if (queue.empty()) pump(0);
    return !queue.empty();
}

bool keypressed_wait(int ms) {
    if (queue.empty()) pump(ms);
    return !queue.empty();
}

uint8_t readkey() {
    // The second byte of an extended key is already queued with the first.
    while (queue.empty()) pump(KEY_WAIT_MS);
    uint8_t c = queue.front();
    queue.pop_front();
    return c;
}

}  // namespace plat
