#include "platform/fake/fake.h"

#include <map>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace plat::fake {

namespace {

// A program that makes no progress ends the test with a report instead of hanging it: after
// this many pumps in a row with the clock standing still, or with the clock running while no
// key is scripted.
constexpr long STILL_LIMIT = 100000;
constexpr long QUIET_LIMIT = 100000;

// The script and what the fake back end saw; every member has its program-start value, and
// install puts them back.
struct FakeState {
    std::multimap<uint64_t, std::string> script;  // the keys still to come, by their time
    std::vector<std::string> shown_titles;        // every title the game set
    long pump_count = 0;                          // the pumps since install
    // Pumps in a row with the clock standing still: a loop that polls without ever waiting.
    long still_pumps = 0;
    uint64_t still_since = 0;  // the fake clock's time when it last ran
    // Pumps with the clock running since the last key came, while no key is scripted: a
    // program that runs on although nothing will ever end it (a game waits for its Esc).
    long quiet_pumps = 0;
};
FakeState st;

void deliver_due() {
    while (!st.script.empty() && st.script.begin()->first <= ticks_ms()) {
        for (char c : st.script.begin()->second) push_key(static_cast<uint8_t>(c));
        st.script.erase(st.script.begin());
        st.quiet_pumps = 0;
    }
}

[[noreturn]] void stalled(const std::string& what) {
    st.still_pumps = st.quiet_pumps = 0;
    throw NoProgress("no progress at " + std::to_string(ticks_ms()) +
                     " ms on the fake clock: " + what);
}

class FakeBackend : public Backend {
public:
    void pump(int wait_ms) override {
        ++st.pump_count;
        const bool clock_ran = ticks_ms() != st.still_since;
        if (clock_ran) {
            st.still_since = ticks_ms();
            st.still_pumps = 0;
        }
        deliver_due();
        if (queued_keys() > 0) {
            st.still_pumps = 0;
            return;
        }
        if (st.script.empty()) {
            // A wait for a key that no st.script will ever bring (readkey's) ends the test instead
            // of hanging; shorter waits are polls, which give up by themselves.
            if (wait_ms >= KEY_WAIT_MS || (!clock_ran && ++st.still_pumps > STILL_LIMIT))
                throw OutOfKeys();
            if (clock_ran && ++st.quiet_pumps > QUIET_LIMIT)
                stalled(std::to_string(QUIET_LIMIT) + " waits with the clock running since the "
                                                      "last key, and no key is scripted");
            return;
        }
        // Waiting passes time on the fake clock, up to the next scripted key.
        uint64_t next = st.script.begin()->first;
        uint64_t now = ticks_ms();
        uint64_t step =
            wait_ms > 0 ? std::min<uint64_t>(next - now, static_cast<uint64_t>(wait_ms)) : 0;
        if (step == 0 && ++st.still_pumps > STILL_LIMIT)
            stalled(std::to_string(STILL_LIMIT) + " polls without a wait, the next key is due at " +
                    std::to_string(next) + " ms");
        advance_fake_clock(static_cast<uint32_t>(step));
        deliver_due();
    }
    void title(const char* text) override { st.shown_titles.emplace_back(text); }
};

FakeBackend the_backend;

}  // namespace

void install() {
    use_fake_clock(true);
    clear_keys();
    st = FakeState{};
    set_backend(&the_backend);
}

void uninstall() {
    set_backend(nullptr);
    use_fake_clock(false);
    st.script.clear();
    clear_keys();
}

void keys_at(uint64_t at_ms, const std::string& bytes) { st.script.emplace(at_ms, bytes); }
void keys(const std::string& bytes) {
    for (char c : bytes) push_key(static_cast<uint8_t>(c));
    st.quiet_pumps = 0;
}
long pumps() { return st.pump_count; }
const std::vector<std::string>& titles() { return st.shown_titles; }

}  // namespace plat::fake
