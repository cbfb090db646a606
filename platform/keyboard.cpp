#include "platform/keyboard.h"

#include <array>
#include <cstddef>

#include "platform/backend.h"
#include "platform/pads.h"

namespace plat {

namespace {
// Far more than a PC's 16-key buffer: nothing a player types between two polls is lost.
// A ring of fixed size, so that keys arriving during a game never allocate.
constexpr std::size_t QUEUE_MAX = 1024;
struct Queue {
    std::array<uint8_t, QUEUE_MAX> bytes{};
    std::size_t head = 0;  // oldest byte
    std::size_t size = 0;  // bytes waiting
};
Queue queue;
bool text_entry = false;

void (*key_divert)(uint8_t, bool) = nullptr;

void put(uint8_t c) {
    queue.bytes[(queue.head + queue.size) % QUEUE_MAX] = c;
    ++queue.size;
}
}  // namespace

void push_key(uint8_t c) {
    if (key_divert) key_divert(c, false);
    else queue_key(c);
}

void push_extended(uint8_t scan) {
    if (key_divert) key_divert(scan, true);
    else queue_extended(scan);
}

void set_key_divert(void (*divert)(uint8_t c, bool extended)) { key_divert = divert; }

void queue_key(uint8_t c) {
    if (queue.size < QUEUE_MAX) put(c);
}

void queue_extended(uint8_t scan) {
    if (queue.size + 2 <= QUEUE_MAX) {
        put(0);
        put(scan);
    }
}

void clear_keys() {
    queue = Queue{};
    key_divert = nullptr;
}
int queued_keys() { return static_cast<int>(queue.size); }

bool keypressed() {
    if (queue.size == 0) pump(0);
    return queue.size != 0;
}

bool keypressed_wait(int ms) {
    if (queue.size == 0) pump(ms);
    return queue.size != 0;
}

uint8_t readkey() {
    // The second byte of an extended key is already queued with the first.
    while (queue.size == 0) pump(KEY_WAIT_MS);
    const uint8_t c = queue.bytes[queue.head];
    queue.head = (queue.head + 1) % QUEUE_MAX;
    --queue.size;
    return c;
}

void set_text_entry(bool on) { text_entry = on; }
bool digits_by_place() { return !text_entry && !pad_in_game(); }

}  // namespace plat
