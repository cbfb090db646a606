#include <algorithm>
#include <cstdlib>

#include "arena/arena.h"
#include "bot_new2/bots.h"
#include "controls/controls.h"
#include "files/settings.h"
#include "game/game.h"
#include "game/record.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace {

constexpr std::size_t QUEUE_MAX = 255;

void queue_key(char c) {
    if (DDD.size() < QUEUE_MAX) DDD += c;
}

// c stands in the four key strings taken together as one string of at most 255 characters.
bool in_key_strings(char c) {
    std::size_t seen = 0;
    for (int p = 1; p <= 4; ++p) {
        for (char k : KE[p]) {
            if (seen++ == QUEUE_MAX) return false;
            if (k == c) return true;
        }
    }
    return false;
}

// A paused game waits up to this long for a key in each pass, so that it does not spin a core;
// a key ends the wait at once. Every pass wakes the back end, so the passes are kept few.
constexpr int PAUSED_POLL_MS = 100;

void read_keyboard() {
    while (rec::key_waiting(PAUSE, PAUSED_POLL_MS)) {
        if (PAUSE) {
            // The waiting key is read by the next turn of the loop, as a normal key.
            PAUSE = false;
            BBLL = true;
            plat::gettime(TH, TM, TS, TS100);
            TSO = TS;
            DFLAG = true;
            continue;
        }
        CH1 = static_cast<char>(rec::read_key());
        if (CH1 == 'p' && !BBLL) PAUSE = true;
        BBLL = false;
        if (CH1 == 27) EXT = true;
        if (CH1 == '/') WW = true;
        if (CH1 == 0) {
            CH1 = static_cast<char>(rec::read_key());
            switch (static_cast<uint8_t>(CH1)) {
            case 72: DP = 4; break;
            case 75: DP = 3; break;
            case 77: DP = 1; break;
            case 80: DP = 2; break;
            default: break;
            }
        }
        if (in_key_strings(CH1)) {
            if (RC) {
                int16_t d = CONVERT(CH1);
                DLOG[WHKEY(CH1)] = d;
            }
            queue_key(CH1);
        }
    }
}

// The next key of DDD whose player has no key in QQQ yet.
std::size_t next_selectable() {
    for (std::size_t k = 0; k < DDD.size(); ++k) {
        bool taken = false;
        for (char q : QQQ)
            if (KE[WHKEY(q)].find(DDD[k]) != std::string::npos) taken = true;
        if (!taken) return k;
    }
    return std::string::npos;
}

void select_keys() {
    QQQ.clear();
    if (DDD.empty()) return;
    QQQ += DDD[0];
    DDD.erase(0, 1);
    while (!DDD.empty() && QQQ.size() < 4) {
        std::size_t k = next_selectable();
        if (k == std::string::npos) break;
        QQQ += DDD[k];
        DDD.erase(k, 1);
    }
}

void turn_snakes() {
    for (char key : QQQ) {
        for (int16_t i = 1; i <= NUMP; ++i) {
            std::size_t q = KE[i].find(key);
            if (q == std::string::npos || q >= 4) continue;
            int16_t d = POS2DIR(static_cast<int>(q) + 1);
            if (std::abs(DI[i] - d) != 2) {
                DI[i] = d;
            } else if (DHEAD[i]) {
                TURN1(i);
            }
        }
    }
}

}  // namespace

void INPUT_STAGE() {
    for (uint8_t b = 1; b <= NOFBTS; ++b) {
        CALC_P(b);
        if (KE[b].find(CB[b]) != std::string::npos) queue_key(CB[b]);
    }
    read_keyboard();
    if (!RC) DDD.erase(std::unique(DDD.begin(), DDD.end()), DDD.end());
    select_keys();
    if (!KBUF) DDD.clear();
    turn_snakes();
    rec::end_pass();
}
