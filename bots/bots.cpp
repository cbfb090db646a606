// Computer players. Each tick a bot prices every task it knows (eat, attack, pursue, retreat)
// against every possible target, takes the cheapest, and makes one greedy step towards that
// task's target cell by choosing a key of its own key string, just as a human would press it.
#include "bots/bots.h"

#include <algorithm>
#include <cstdlib>

#include "arena/arena.h"
#include "controls/controls.h"
#include "files/settings.h"
#include "platform/clock.h"

BotState bots;

namespace {

// No key: the snake keeps going.
constexpr char NOKEY = 30;
// Cost of a task that cannot be done now.
constexpr uint8_t IMPOSSIBLE = 255;
// Heads at most this far apart can attack each other.
constexpr uint8_t ATTACK_RADIUS = 5;

// Key position k (1..4) of player p's key string. A hand-edited key string may be shorter than
// four characters; a missing position presses nothing.
char key_at(uint8_t p, int k) {
    return k >= 1 && static_cast<size_t>(k) <= cfg.KE[p].size() ? cfg.KE[p][k - 1] : NOKEY;
}

}  // namespace

uint8_t POTENTIAL(int16_t XS, int16_t YS, int16_t XE, int16_t YE) {
    // Only the low byte of each coordinate counts, read as signed: a cell off the arena stays
    // off it (x >= 128 reads as negative).
    const int xs = static_cast<int8_t>(XS), ys = static_cast<int8_t>(YS);
    const int xe = static_cast<int8_t>(XE), ye = static_cast<int8_t>(YE);
    if (xs < 0 || ys < 0 || xe < 0 || ye < 0 || xs >= arena.HM || xe >= arena.HM ||
        ys >= arena.VM || ye >= arena.VM)
        return IMPOSSIBLE;
    return static_cast<uint8_t>(std::abs(xs - xe) + std::abs(ys - ye));
}

void I2O(uint8_t IND) {
    const Step s = step_of(IND);
    bots.DX = s.dx;
    bots.DY = s.dy;
}

void GOTOMAP(int16_t X, int16_t Y) {
    uint8_t MP[5] = {};
    uint8_t TMIN = IMPOSSIBLE;
    const int hx = arena.PIX[bots.BPI][1], hy = arena.PIY[bots.BPI][1];
    for (uint8_t I = DIR_RIGHT; I <= DIR_UP; ++I) {
        I2O(I);
        const int nx = hx + bots.DX, ny = hy + bots.DY;
        if (nx < 0 || nx >= arena.HM || ny < 0 || ny >= arena.VM) {
            MP[I] = IMPOSSIBLE;
        } else {
            MP[I] = POTENTIAL(static_cast<int16_t>(nx), static_cast<int16_t>(ny), X, Y);
            // An arena wider or taller than the grid ends at the grid: beyond it counts as wall.
            if (!on_grid(nx, ny) || arena.MAP[nx][ny] != 0) MP[I] = IMPOSSIBLE;
        }
        if (MP[I] < TMIN) TMIN = MP[I];
    }
    // Ties at random. A boxed-in bot (all four impossible) picks any of the four.
    do {
        bots.IB = static_cast<uint8_t>(DIR_RIGHT + plat::random(4));
    } while (MP[bots.IB] != TMIN);
    bots.CB[bots.BPI] = bots.IB == arena.DI[bots.BPI] ? NOKEY : key_at(bots.BPI, key_pos(bots.IB));
}

int16_t SIGN(int16_t A) { return A == 0 ? 0 : (A > 0 ? 1 : -1); }

uint8_t T_PERP(uint8_t PI) {
    const int16_t bx = arena.PIX[bots.BPI][1], by = arena.PIY[bots.BPI][1];
    return static_cast<uint8_t>(
        min16(POTENTIAL(bx, by, arena.PIX[PI][1], by), POTENTIAL(bx, by, bx, arena.PIY[PI][1])));
}

double FITNESS(uint8_t IP) {
    if (arena.NI[bots.BPI] == 0 && arena.NI[IP] == 0) return 1.0;
    return static_cast<double>(arena.NI[bots.BPI] - arena.NI[IP]) /
           static_cast<double>(arena.NI[bots.BPI] + arena.NI[IP]);
}

void BOT_PRECALC() {
    // Attack and pursuit take every snake of the game as a target; there are four slots.
    const auto n = static_cast<uint8_t>(std::clamp<int16_t>(cfg.NUMP, 0, 4));
    bots.T_NPAR[1] = 1;
    bots.T_NPAR[2] = n;
    bots.T_NPAR[3] = n;
    bots.T_NPAR[4] = 1;
}

namespace {

// The cost of every task for the bot being computed: T[task][parameter].
void CALC_TASKS_TIMES() {
    const int16_t bx = arena.PIX[bots.BPI][1], by = arena.PIY[bots.BPI][1];
    const int16_t fx = food.XPI[1], fy = food.YPI[1];
    const uint8_t to_food = POTENTIAL(bx, by, fx, fy);

    for (uint8_t J = 1; J <= bots.T_NPAR[1]; ++J) bots.T[1][J] = to_food;

    for (uint8_t J = 1; J <= bots.T_NPAR[2]; ++J) {
        const int16_t jx = arena.PIX[J][1], jy = arena.PIY[J][1];
        bots.T[2][J] = T_PERP(J);
        if (POTENTIAL(bx, by, jx, jy) > ATTACK_RADIUS) bots.T[2][J] = IMPOSSIBLE;
        if (J == bots.BPI || arena.NI[J] == 0) bots.T[2][J] = IMPOSSIBLE;
        // Only a bot ahead of the target along its way, or on its line of travel, can cut it off.
        I2O(static_cast<uint8_t>(arena.DI[J]));
        if (SIGN(static_cast<int16_t>(bx - jx)) != SIGN(bots.DX) &&
            SIGN(static_cast<int16_t>(by - jy)) != SIGN(bots.DY))
            bots.T[2][J] = IMPOSSIBLE;
    }

    for (uint8_t J = 1; J <= bots.T_NPAR[3]; ++J) {
        const int16_t jx = arena.PIX[J][1], jy = arena.PIY[J][1];
        bots.T[3][J] = POTENTIAL(bx, by, jx, jy);
        if (J == bots.BPI) bots.T[3][J] = IMPOSSIBLE;
        // Chase only a snake that is not much farther from the food: more than 5/4 of the
        // bot's own distance is too far.
        if (4 * POTENTIAL(jx, jy, fx, fy) > 5 * to_food) bots.T[3][J] = IMPOSSIBLE;
        if (arena.NI[J] == 0) bots.T[3][J] = IMPOSSIBLE;
    }

    // Retreat when player 1 is more than five times as long. Exactly five times gives a
    // fitness of exactly -2/3, which does not retreat.
    for (uint8_t J = 1; J <= bots.T_NPAR[4]; ++J) bots.T[4][J] = FITNESS(J) < -2.0 / 3.0 ? 1 : 254;
}

void T_EAT(uint8_t) { GOTOMAP(food.XPI[1], food.YPI[1]); }

void T_ATTACK(uint8_t IP) {
    // Head for the cell the target reaches in d ticks; it may lie off the arena.
    I2O(static_cast<uint8_t>(arena.DI[IP]));
    const int16_t d = static_cast<int16_t>(1 + T_PERP(IP));
    GOTOMAP(static_cast<int16_t>(arena.PIX[IP][1] + bots.DX * d),
            static_cast<int16_t>(arena.PIY[IP][1] + bots.DY * d));
}

void T_PURSUIT(uint8_t IP) { GOTOMAP(arena.PIX[IP][1], arena.PIY[IP][1]); }

void T_RETREAT(uint8_t) {
    GOTOMAP(static_cast<int16_t>(arena.HM / 2), static_cast<int16_t>(arena.VM / 2));
}

void EXEC_TASK(uint8_t IT, uint8_t IP) {
    switch (IT) {
    case 1: T_EAT(IP); break;
    case 2: T_ATTACK(IP); break;
    case 3: T_PURSUIT(IP); break;
    case 4: T_RETREAT(IP); break;
    default: break;
    }
}

}  // namespace

void EXEC_BEST_TASK() {
    uint8_t TMIN = IMPOSSIBLE;
    uint8_t bi = 0, bj = 0;
    for (uint8_t I = 1; I <= 4; ++I)
        for (uint8_t J = 1; J <= bots.T_NPAR[I]; ++J)
            if (bots.T[I][J] < TMIN) {
                TMIN = bots.T[I][J];
                bi = I;
                bj = J;
            }
    EXEC_TASK(bi, bj);
}

void CALC_P(uint8_t P_I) {
    bots.BPI = P_I;
    CALC_TASKS_TIMES();
    EXEC_BEST_TASK();
}

void reset_bots() { bots = BotState{}; }
