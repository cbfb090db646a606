#include "platform/fake/fake.h"

#include <map>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace plat::fake {

namespace {

std::multimap<uint64_t, std::string> script;
long pump_count = 0;
// Pumps in a row, with the clock standing still, that found nothing to deliver and nothing
// scripted: a polling loop that waits for a key no script brings would otherwise run for ever.
long idle_pumps = 0;
uint64_t idle_since = 0;
constexpr long IDLE_LIMIT = 1000000;

void deliver_due() {
    while (!script.empty() && script.begin()->first <= ticks_ms()) {
        for (char c : script.begin()->second) push_key(static_cast<uint8_t>(c));
        script.erase(script.begin());
    }
}

class FakeBackend : public Backend {
public:
    void pump(int wait_ms) override {
        ++pump_count;
        if (ticks_ms() != idle_since) {
            idle_since = ticks_ms();
            idle_pumps = 0;
        }
        deliver_due();
        if (queued_keys() > 0) {
            idle_pumps = 0;
            return;
        }
        if (script.empty()) {
            // A wait for a key that no script will ever bring (readkey's) ends the test instead
            // of hanging; shorter waits are polls, which give up by themselves.
            if (wait_ms >= KEY_WAIT_MS || ++idle_pumps > IDLE_LIMIT) throw OutOfKeys();
            return;
        }
        // Waiting passes time on the fake clock, up to the next scripted key.
        uint64_t next = script.begin()->first;
        uint64_t now = ticks_ms();
        uint64_t step = wait_ms > 0 ? std::min<uint64_t>(next - now, static_cast<uint64_t>(wait_ms)) : 0;
        advance_fake_clock(static_cast<uint32_t>(step));
        deliver_due();
    }
};

FakeBackend the_backend;

}  // namespace

void install() {
    use_fake_clock(true);
    clear_keys();
    script.clear();
    pump_count = 0;
    idle_pumps = 0;
    set_backend(&the_backend);
}

void uninstall() {
    set_backend(nullptr);
    use_fake_clock(false);
    script.clear();
    clear_keys();
}

void keys_at(uint64_t at_ms, const std::string& bytes) { script.emplace(at_ms, bytes); }
void keys(const std::string& bytes) {
    for (char c : bytes) push_key(static_cast<uint8_t>(c));
}
long pumps() { return pump_count; }

}  // namespace plat::fake
