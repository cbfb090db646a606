#pragma once
// Agreement between a host and its clients: every so many passes both sides take a checksum
// of the game's state, the host sends its own, and a client compares them pass by pass.
#include <cstdint>

namespace agree {

// Where both sides keep the recording so far when a client's game differs from the host's.
constexpr const char* DISAGREE_FILE = "disagree.rec";

// The checksum of the game's state after the input stage of a pass: the arena's cells in use,
// the snakes, the food, the scores and the random generator's next draw.
uint32_t state_sum();
// Whether the state after pass (1 for the first) is compared: once a second of game time at
// the game's speed.
bool compared(uint32_t pass);

// The sums of both sides waiting for their match, in the order of their passes. Each side's
// sums come in rising passes; a pass only one side has a sum of (a client that joined late
// has sums of passes the host sent none for) is left out.
class Ledger {
public:
    void host(uint32_t pass, uint32_t sum) { add(hosts_, pass, sum); }
    void mine(uint32_t pass, uint32_t sum) { add(mine_, pass, sum); }
    // The first pass whose sums differ, 0 while every matched pass agrees.
    uint32_t disagreed();
    // The client's own sum of that pass.
    uint32_t my_sum() const { return my_sum_; }

private:
    static constexpr int N = 64;
    struct Ring {
        uint32_t pass[N] = {}, sum[N] = {};
        int head = 0, n = 0;
    };
    static void add(Ring& r, uint32_t pass, uint32_t sum);
    static void pop(Ring& r);
    Ring hosts_, mine_;
    uint32_t bad_ = 0, my_sum_ = 0;
};

}  // namespace agree
