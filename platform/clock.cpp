#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <random>

#include "platform/backend.h"
#include "platform/keyboard.h"

namespace plat {

namespace {
using steady = std::chrono::steady_clock;
const steady::time_point start = steady::now();

bool fake = false;
uint64_t fake_ms = 0;

// End of the last delay as it was scheduled; the next delay counts from there, so that the time
// spent between two delays and the sleep's own overshoot are absorbed and a run of delays of n
// milliseconds lasts n milliseconds each on average.
steady::time_point last_deadline{};

std::mt19937 gen(12345);
}  // namespace

uint64_t ticks_ms() {
    if (fake) return fake_ms;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start).count());
}

void gettime(uint16_t& h, uint16_t& m, uint16_t& s, uint16_t& hs) {
    if (fake) {
        uint64_t t = fake_ms / 10;
        hs = static_cast<uint16_t>(t % 100);
        t /= 100;
        s = static_cast<uint16_t>(t % 60);
        t /= 60;
        m = static_cast<uint16_t>(t % 60);
        h = static_cast<uint16_t>((t / 60) % 24);
        return;
    }
    auto now = std::chrono::system_clock::now();
    std::time_t tt = std::chrono::system_clock::to_time_t(now);
    // The game asks every tick; the local time is worked out once a second.
    static std::time_t known_second = -1;
    static std::tm local{};
    if (tt != known_second) {
        localtime_r(&tt, &local);
        known_second = tt;
    }
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    h = static_cast<uint16_t>(local.tm_hour);
    m = static_cast<uint16_t>(local.tm_min);
    s = static_cast<uint16_t>(local.tm_sec);
    hs = static_cast<uint16_t>(ms / 10);
}

namespace {

// Where a delay of ms that starts now ends: counted from the last deadline only while the
// program keeps up; after a longer gap (a pause, a menu) the delay starts from now.
steady::time_point next_deadline(uint16_t ms) {
    const auto length = std::chrono::milliseconds(ms);
    const auto now = steady::now();
    const auto base = (now - last_deadline > length) ? now : last_deadline;
    last_deadline = base + length;
    return last_deadline;
}

}  // namespace

void delay(uint16_t ms) {
    if (fake) {
        fake_ms += ms;
        pump(0);
        return;
    }
    pump_until(next_deadline(ms));
}

bool delay_or_key(uint16_t ms, bool resume) {
    if (fake) {
        if (!resume) delay(ms);
        return false;
    }
    const auto deadline = resume ? last_deadline : next_deadline(ms);
    using std::chrono::milliseconds;
    for (;;) {
        if (queued_keys() > 0) return true;
        const auto left = deadline - steady::now();
        if (left <= steady::duration::zero()) return false;
        // A wait for input ends when a key comes, but counts in whole milliseconds: the last
        // one is slept to the deadline itself.
        const auto whole = std::chrono::duration_cast<milliseconds>(left).count();
        if (whole < 2) {
            pump_until(deadline);
            return queued_keys() > 0;
        }
        pump(static_cast<int>(whole - 1));
    }
}

void use_fake_clock(bool on) {
    fake = on;
    fake_ms = 0;
}
bool fake_clock() { return fake; }
void advance_fake_clock(uint32_t ms) { fake_ms += ms; }

int32_t random(int32_t n) {
    if (n <= 0) return 0;
    return static_cast<int32_t>((static_cast<uint64_t>(gen()) * static_cast<uint64_t>(n)) >> 32);
}

uint32_t randomize() {
    uint32_t seed = static_cast<uint32_t>(fake_ms);
    if (!fake) {
        auto t = std::chrono::system_clock::now().time_since_epoch().count();
        seed = static_cast<uint32_t>(t ^ (t >> 32));
    }
    gen.seed(seed);
    return seed;
}

void randseed(uint32_t seed) { gen.seed(seed); }

uint32_t random_peek() {
    std::mt19937 copy = gen;
    return static_cast<uint32_t>(copy());
}

}  // namespace plat
