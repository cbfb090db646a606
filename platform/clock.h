#pragma once
// Clock, delay and the random number generator.
#include <cstdint>

namespace plat {

// Local time of day.
void gettime(uint16_t& h, uint16_t& m, uint16_t& s, uint16_t& hs);
// The longest delay: its count has 16 bits.
constexpr int32_t MAX_DELAY = 65535;
// Waits ms milliseconds; the back end is pumped meanwhile so the window stays responsive.
void delay(uint16_t ms);
// A delay as delay counts it that a key ends early: true when it ended because a key waits in
// the queue. With resume it waits on to the deadline of the last delay, as far as it is left.
// On the fake clock it is delay, and false.
bool delay_or_key(uint16_t ms, bool resume = false);
// Monotonic milliseconds since program start.
uint64_t ticks_ms();

// A clock for tests: time stands still except in delay, which advances it at once.
// Starts at 00:00:00.00.
void use_fake_clock(bool on);
bool fake_clock();
void advance_fake_clock(uint32_t ms);

// A uniform random integer in 0..n-1 (0 when n <= 0).
int32_t random(int32_t n);
// Seeds from the clock; returns the seed, so that the same numbers can be drawn again.
uint32_t randomize();
void randseed(uint32_t seed);
// The number the generator would draw next, without drawing it.
uint32_t random_peek();

}  // namespace plat
