#include "game/input.h"

#include <algorithm>

#include "arena/arena.h"
#include "bots/bots.h"
#include "controls/controls.h"
#include "files/settings.h"
#include "game/hooks.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace {

constexpr std::size_t QUEUE_MAX = 255;

void queue_key(char c) {
    if (game.DDD.size() < QUEUE_MAX) game.DDD += c;
}

// c stands in the four key strings taken together as one string of at most 255 characters.
bool in_key_strings(char c) {
    std::size_t seen = 0;
    for (int p = 1; p <= 4; ++p) {
        for (char k : cfg.KE[p]) {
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
    while (rec::key_waiting(game.PAUSE, PAUSED_POLL_MS)) {
        if (game.PAUSE) {
            // The waiting key is read by the next turn of the loop, as a normal key.
            game.PAUSE = false;
            game.BBLL = true;
            plat::gettime(game.TH, game.TM, game.TS, game.TS100);
            game.TSO = game.TS;
            game.DFLAG = true;
            continue;
        }
        game.CH1 = static_cast<char>(rec::read_key());
        if (game.CH1 == 'p' && !game.BBLL) game.PAUSE = true;
        game.BBLL = false;
        if (game.CH1 == plat::CH_ESC) arena.EXT = true;
        if (game.CH1 == '/') food.WW = true;
        if (game.CH1 == 0) {
            game.CH1 = static_cast<char>(rec::read_key());
            switch (static_cast<uint8_t>(game.CH1)) {
            case plat::SC_UP: food.DP = DIR_UP; break;
            case plat::SC_LEFT: food.DP = DIR_LEFT; break;
            case plat::SC_RIGHT: food.DP = DIR_RIGHT; break;
            case plat::SC_DOWN: food.DP = DIR_DOWN; break;
            default: break;
            }
        }
        if (in_key_strings(game.CH1)) {
            if (cfg.RC) {
                int16_t d = CONVERT(game.CH1);
                arena.DLOG[WHKEY(game.CH1)] = d;
            }
            queue_key(game.CH1);
        }
    }
}

// The next key of DDD whose player has no key in QQQ yet.
std::size_t next_selectable() {
    for (std::size_t k = 0; k < game.DDD.size(); ++k) {
        bool taken = false;
        for (char q : game.QQQ)
            if (cfg.KE[WHKEY(q)].find(game.DDD[k]) != std::string::npos) taken = true;
        if (!taken) return k;
    }
    return std::string::npos;
}

void select_keys() {
    game.QQQ.clear();
    if (game.DDD.empty()) return;
    game.QQQ += game.DDD[0];
    game.DDD.erase(0, 1);
    while (!game.DDD.empty() && game.QQQ.size() < 4) {
        std::size_t k = next_selectable();
        if (k == std::string::npos) break;
        game.QQQ += game.DDD[k];
        game.DDD.erase(k, 1);
    }
}

void turn_snakes() {
    for (char key : game.QQQ) {
        for (int16_t i = 1; i <= cfg.NUMP; ++i) {
            std::size_t q = cfg.KE[i].find(key);
            if (q == std::string::npos || q >= 4) continue;
            int16_t d = pos_to_dir(static_cast<int>(q) + 1);
            if (d != opposite(arena.DI[i])) {
                arena.DI[i] = d;
            } else if (arena.DHEAD[i]) {
                TURN1(i);
            }
        }
    }
}

}  // namespace

void input_stage() {
    for (uint8_t b = 1; b <= cfg.NOFBTS; ++b) {
        CALC_P(b);
        if (cfg.KE[b].find(bots.CB[b]) != std::string::npos) queue_key(bots.CB[b]);
    }
    if (net_hooks.pass_keys) net_hooks.pass_keys();
    read_keyboard();
    if (!cfg.RC) game.DDD.erase(std::unique(game.DDD.begin(), game.DDD.end()), game.DDD.end());
    select_keys();
    if (!cfg.KBUF) game.DDD.clear();
    turn_snakes();
    if (net_hooks.pass_done) net_hooks.pass_done();
    rec::end_pass();
}
