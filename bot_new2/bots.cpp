// Computer players. Each tick a bot prices every task it knows (eat, attack, pursue, retreat)
// against every possible target, takes the cheapest, and makes one greedy step towards that
// task's target cell by choosing a key of its own key string, just as a human would press it.
#include "bot_new2/bots.h"

#include <algorithm>
#include <cstdlib>

#include "arena/arena.h"
#include "controls/controls.h"
#include "files/settings.h"
#include "platform/clock.h"

uint8_t BPI;
int8_t DX, DY;
uint8_t IB;
char CB[5];
uint8_t T[5][5];
uint8_t T_NPAR[5];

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
    return k >= 1 && static_cast<size_t>(k) <= KE[p].size() ? KE[p][k - 1] : NOKEY;
}

}  // namespace

uint8_t POTENTIAL(int16_t XS, int16_t YS, int16_t XE, int16_t YE) {
    // Only the low byte of each coordinate counts, read as signed: a cell off the arena stays
    // off it (x >= 128 reads as negative).
    const int xs = static_cast<int8_t>(XS), ys = static_cast<int8_t>(YS);
    const int xe = static_cast<int8_t>(XE), ye = static_cast<int8_t>(YE);
    if (xs < 0 || ys < 0 || xe < 0 || ye < 0 || xs >= HM || xe >= HM || ys >= VM || ye >= VM)
        return IMPOSSIBLE;
    return static_cast<uint8_t>(std::abs(xs - xe) + std::abs(ys - ye));
}

void I2O(uint8_t IND) {
    DX = 0;
    DY = 0;
    switch (IND) {
    case 1: DX = 1; break;
    case 2: DY = 1; break;
    case 3: DX = -1; break;
    case 4: DY = -1; break;
    default: break;
    }
}

void GOTOMAP(int16_t X, int16_t Y) {
    uint8_t MP[5] = {};
    uint8_t TMIN = IMPOSSIBLE;
    const int hx = PIX[BPI][1], hy = PIY[BPI][1];
    for (uint8_t I = 1; I <= 4; ++I) {
        I2O(I);
        const int nx = hx + DX, ny = hy + DY;
        if (nx < 0 || nx >= HM || ny < 0 || ny >= VM) {
            MP[I] = IMPOSSIBLE;
        } else {
            MP[I] = POTENTIAL(static_cast<int16_t>(nx), static_cast<int16_t>(ny), X, Y);
            // An arena wider or taller than the grid ends at the grid: beyond it counts as wall.
            if (!on_grid(nx, ny) || MAP[nx][ny] != 0) MP[I] = IMPOSSIBLE;
        }
        if (MP[I] < TMIN) TMIN = MP[I];
    }
    // Ties at random. A boxed-in bot (all four impossible) picks any of the four.
    do {
        IB = static_cast<uint8_t>(plat::random(4) + 1);
    } while (MP[IB] != TMIN);
    CB[BPI] = IB == DI[BPI] ? NOKEY : key_at(BPI, KEYPOS(IB));
}

int16_t MIN(int16_t A, int16_t B) { return A < B ? A : B; }

int16_t SIGN(int16_t A) { return A == 0 ? 0 : (A > 0 ? 1 : -1); }

uint8_t T_PERP(uint8_t PI) {
    const int16_t bx = PIX[BPI][1], by = PIY[BPI][1];
    return static_cast<uint8_t>(
        MIN(POTENTIAL(bx, by, PIX[PI][1], by), POTENTIAL(bx, by, bx, PIY[PI][1])));
}

double FITNESS(uint8_t IP) {
    if (NI[BPI] == 0 && NI[IP] == 0) return 1.0;
    return static_cast<double>(NI[BPI] - NI[IP]) / static_cast<double>(NI[BPI] + NI[IP]);
}

void BOT_PRECALC() {
    // Attack and pursuit take every snake of the game as a target; there are four slots.
    const auto n = static_cast<uint8_t>(std::clamp<int16_t>(NUMP, 0, 4));
    T_NPAR[1] = 1;
    T_NPAR[2] = n;
    T_NPAR[3] = n;
    T_NPAR[4] = 1;
}

void CALC_TASKS_TIMES() {
    const int16_t bx = PIX[BPI][1], by = PIY[BPI][1];
    const int16_t fx = XPI[1], fy = YPI[1];
    const uint8_t to_food = POTENTIAL(bx, by, fx, fy);

    for (uint8_t J = 1; J <= T_NPAR[1]; ++J) T[1][J] = to_food;

    for (uint8_t J = 1; J <= T_NPAR[2]; ++J) {
        const int16_t jx = PIX[J][1], jy = PIY[J][1];
        T[2][J] = T_PERP(J);
        if (POTENTIAL(bx, by, jx, jy) > ATTACK_RADIUS) T[2][J] = IMPOSSIBLE;
        if (J == BPI || NI[J] == 0) T[2][J] = IMPOSSIBLE;
        // Only a bot ahead of the target along its way, or on its line of travel, can cut it off.
        I2O(static_cast<uint8_t>(DI[J]));
        if (SIGN(static_cast<int16_t>(bx - jx)) != SIGN(DX) &&
            SIGN(static_cast<int16_t>(by - jy)) != SIGN(DY))
            T[2][J] = IMPOSSIBLE;
    }

    for (uint8_t J = 1; J <= T_NPAR[3]; ++J) {
        const int16_t jx = PIX[J][1], jy = PIY[J][1];
        T[3][J] = POTENTIAL(bx, by, jx, jy);
        if (J == BPI) T[3][J] = IMPOSSIBLE;
        // Chase only a snake that is not much farther from the food: more than 5/4 of the
        // bot's own distance is too far.
        if (4 * POTENTIAL(jx, jy, fx, fy) > 5 * to_food) T[3][J] = IMPOSSIBLE;
        if (NI[J] == 0) T[3][J] = IMPOSSIBLE;
    }

    // Retreat when player 1 is more than five times as long. Exactly five times gives a
    // fitness of exactly -2/3, which does not retreat.
    for (uint8_t J = 1; J <= T_NPAR[4]; ++J) T[4][J] = FITNESS(J) < -2.0 / 3.0 ? 1 : 254;
}

void EXEC_BEST_TASK() {
    uint8_t TMIN = IMPOSSIBLE;
    uint8_t bi = 0, bj = 0;
    for (uint8_t I = 1; I <= 4; ++I)
        for (uint8_t J = 1; J <= T_NPAR[I]; ++J)
            if (T[I][J] < TMIN) {
                TMIN = T[I][J];
                bi = I;
                bj = J;
            }
    EXEC_TASK(bi, bj);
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

void T_EAT(uint8_t) { GOTOMAP(XPI[1], YPI[1]); }

void T_ATTACK(uint8_t IP) {
    // Head for the cell the target reaches in d ticks; it may lie off the arena.
    I2O(static_cast<uint8_t>(DI[IP]));
    const int16_t d = static_cast<int16_t>(1 + T_PERP(IP));
    GOTOMAP(static_cast<int16_t>(PIX[IP][1] + DX * d), static_cast<int16_t>(PIY[IP][1] + DY * d));
}

void T_PURSUIT(uint8_t IP) { GOTOMAP(PIX[IP][1], PIY[IP][1]); }

void T_RETREAT(uint8_t) { GOTOMAP(static_cast<int16_t>(HM / 2), static_cast<int16_t>(VM / 2)); }

void CALC_P(uint8_t P_I) {
    BPI = P_I;
    CALC_TASKS_TIMES();
    EXEC_BEST_TASK();
}

void reset_bots() {
    BPI = 0;
    DX = 0;
    DY = 0;
    IB = 0;
    std::fill(std::begin(CB), std::end(CB), '\0');
    for (auto& row : T) std::fill(std::begin(row), std::end(row), uint8_t{0});
    std::fill(std::begin(T_NPAR), std::end(T_NPAR), uint8_t{0});
}
