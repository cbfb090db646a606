/*
 * Reduces the running game to one 32-bit hash and finds the first pass where host and client part.
 * At the passes compared() picks, each side takes state_sum(); the client puts its own sum and the
 * one the host sent into a Ledger, which pairs them by pass number.
 */
#include "game/net/agree.h"

#include <algorithm>

#include "arena/arena.h"
#include "files/settings.h"
#include "game/net/protocol.h"
#include "platform/clock.h"

namespace agree {

namespace {

// Hashes the raw bytes of v, so both sides must fold fields of the same width in the same order.
template <class T>
uint32_t add_sum(uint32_t sum, const T& v) {
    return netp::fnv(&v, sizeof v, sum);
}

}  // namespace

uint32_t state_sum() {
    uint32_t s = netp::fnv(nullptr, 0);
    const int w = std::clamp<int>(arena.HM, 0, MAPW_TXT),
              h = std::clamp<int>(arena.VM, 0, MAPH_TXT);
    s = add_sum(s, arena.HM);
    s = add_sum(s, arena.VM);
    for (int x = 0; x < w; ++x) s = netp::fnv(arena.MAP[x], static_cast<std::size_t>(h), s);
    for (int p = 1; p <= 4; ++p) {
        // Only the segments a snake has: the rest of its arrays may hold what an earlier game
        // left, which a client that joined late never saw.
        const int n = std::clamp<int>(arena.NV[p], 0, MAXSEG);
        s = add_sum(s, arena.LI[p]);
        s = add_sum(s, arena.NV[p]);
        s = add_sum(s, arena.NI[p]);
        s = add_sum(s, arena.DI[p]);
        s = add_sum(s, arena.IMI[p]);
        s = add_sum(s, arena.DHEAD[p]);
        s = add_sum(s, arena.COUNTER[p]);
        s = netp::fnv(&arena.PIX[p][1], sizeof(int16_t) * static_cast<std::size_t>(n), s);
        s = netp::fnv(&arena.PIY[p][1], sizeof(int16_t) * static_cast<std::size_t>(n), s);
        s = add_sum(s, arena.FRAGI[p]);
        s = add_sum(s, arena.DEATHI[p]);
    }
    s = add_sum(s, food.XPI[1]);
    s = add_sum(s, food.YPI[1]);
    s = add_sum(s, food.DP);
    s = add_sum(s, food.ND);
    return add_sum(s, plat::random_peek());
}

bool compared(uint32_t pass) {
    // The floor of 1 avoids a division by zero; with NCYCLES at 20, passes 20, 40 and 60 are
    // compared.
    const uint32_t every = std::max<int32_t>(cfg.NCYCLES, 1);
    return pass % every == 0;
}

void Ledger::add(Ring& r, uint32_t pass, uint32_t sum) {
    // A full ring gives up its oldest sum.
    if (r.n == N) pop(r);
    const int at = (r.head + r.n) % N;
    r.pass[at] = pass;
    r.sum[at] = sum;
    ++r.n;
}

// Needs n above 0, which both callers ensure.
void Ledger::pop(Ring& r) {
    r.head = (r.head + 1) % N;
    --r.n;
}

// The first mismatch stays in bad_ and stops the loop for good, so later sums cannot replace it.
uint32_t Ledger::disagreed() {
    while (bad_ == 0 && hosts_.n > 0 && mine_.n > 0) {
        const uint32_t hp = hosts_.pass[hosts_.head], mp = mine_.pass[mine_.head];
        if (hp == mp) {
            if (hosts_.sum[hosts_.head] != mine_.sum[mine_.head]) {
                bad_ = hp;
                my_sum_ = mine_.sum[mine_.head];
            }
            pop(hosts_);
            pop(mine_);
        } else {
            // The lower pass can no longer find a partner: with the host at 40 and the client at
            // 20, the client's 20 goes.
            pop(hp < mp ? hosts_ : mine_);
        }
    }
    return bad_;
}

}  // namespace agree
