#include "platform/fake/fake.h"

#include <map>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace plat::fake {

namespace {

std::multimap<uint64_t, std::string> script;
std::vector<std::string> shown_titles;
long pump_count = 0;
// A program that makes no progress ends the test with a report instead of hanging it.
// Pumps in a row with the clock standing still: a loop that polls without ever waiting.
long still_pumps = 0;
uint64_t still_since = 0;
constexpr long STILL_LIMIT = 100000;
// Pumps with the clock running since the last key came, while no key is scripted: a program
// that runs on although nothing will ever end it (a game waits for its Esc).
long quiet_pumps = 0;
constexpr long QUIET_LIMIT = 100000;

void deliver_due() {
    while (!script.empty() && script.begin()->first <= ticks_ms()) {
        for (char c : script.begin()->second) push_key(static_cast<uint8_t>(c));
        script.erase(script.begin());
        quiet_pumps = 0;
    }
}

[[noreturn]] void stalled(const std::string& what) {
    still_pumps = quiet_pumps = 0;
    throw NoProgress("no progress at " + std::to_string(ticks_ms()) +
                     " ms on the fake clock: " + what);
}

class FakeBackend : public Backend {
public:
    void pump(int wait_ms) override {
        ++pump_count;
        const bool clock_ran = ticks_ms() != still_since;
        if (clock_ran) {
            still_since = ticks_ms();
            still_pumps = 0;
        }
        deliver_due();
        if (queued_keys() > 0) {
            still_pumps = 0;
            return;
        }
        if (script.empty()) {
            // A wait for a key that no script will ever bring (readkey's) ends the test instead
            // of hanging; shorter waits are polls, which give up by themselves.
            if (wait_ms >= KEY_WAIT_MS || (!clock_ran && ++still_pumps > STILL_LIMIT))
                throw OutOfKeys();
            if (clock_ran && ++quiet_pumps > QUIET_LIMIT)
                stalled(std::to_string(QUIET_LIMIT) + " waits with the clock running since the "
                                                      "last key, and no key is scripted");
            return;
        }
        // Waiting passes time on the fake clock, up to the next scripted key.
        uint64_t next = script.begin()->first;
        uint64_t now = ticks_ms();
        uint64_t step =
            wait_ms > 0 ? std::min<uint64_t>(next - now, static_cast<uint64_t>(wait_ms)) : 0;
        if (step == 0 && ++still_pumps > STILL_LIMIT)
            stalled(std::to_string(STILL_LIMIT) + " polls without a wait, the next key is due at " +
                    std::to_string(next) + " ms");
        advance_fake_clock(static_cast<uint32_t>(step));
        deliver_due();
    }
    void title(const char* text) override { shown_titles.emplace_back(text); }
};

FakeBackend the_backend;

}  // namespace

void install() {
    use_fake_clock(true);
    clear_keys();
    script.clear();
    pump_count = 0;
    still_pumps = 0;
    quiet_pumps = 0;
    shown_titles.clear();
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
    quiet_pumps = 0;
}
long pumps() { return pump_count; }
const std::vector<std::string>& titles() { return shown_titles; }

}  // namespace plat::fake
