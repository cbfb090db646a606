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
// The key queue and where keys go; every member has its program-start value.
struct KeyboardState {
    std::array<uint8_t, QUEUE_MAX> bytes{};
    std::size_t head = 0;                         // oldest byte
    std::size_t size = 0;                         // bytes waiting
    void (*key_divert)(uint8_t, bool) = nullptr;  // takes the keys instead of the queue
    bool text_entry = false;                      // a text is being typed: digits are characters
};
KeyboardState st;

void put(uint8_t c) {
    st.bytes[(st.head + st.size) % QUEUE_MAX] = c;
    ++st.size;
}
}  // namespace

void push_key(uint8_t c) {
    if (st.key_divert) st.key_divert(c, false);
    else queue_key(c);
}

void push_extended(uint8_t scan) {
    if (st.key_divert) st.key_divert(scan, true);
    else queue_extended(scan);
}

void set_key_divert(void (*divert)(uint8_t c, bool extended)) { st.key_divert = divert; }

void queue_key(uint8_t c) {
    if (st.size < QUEUE_MAX) put(c);
}

void queue_extended(uint8_t scan) {
    if (st.size + 2 <= QUEUE_MAX) {
        put(0);
        put(scan);
    }
}

void clear_keys() { st = KeyboardState{}; }
int queued_keys() { return static_cast<int>(st.size); }

bool keypressed() {
    if (st.size == 0) pump(0);
    return st.size != 0;
}

bool keypressed_wait(int ms) {
    if (st.size == 0) pump(ms);
    return st.size != 0;
}

uint8_t readkey() {
    // The second byte of an extended key is already queued with the first.
    while (st.size == 0) pump(KEY_WAIT_MS);
    const uint8_t c = st.bytes[st.head];
    st.head = (st.head + 1) % QUEUE_MAX;
    --st.size;
    return c;
}

void set_text_entry(bool on) { st.text_entry = on; }
bool digits_by_place() { return !st.text_entry && !pad_in_game(); }

}  // namespace plat
