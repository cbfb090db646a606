/*
 * Decides which players remote connections may drive and when their keys enter the game. due_pass
 * works out a key's pass, take_keys queues the key in its seat under that pass, and due_keys later
 * moves it out. The choice of a seat rests on the settings, the seats' holders and the
 * controllers.
 */
#include "game/net/seats.h"

#include <algorithm>
#include <string>

#include "files/settings.h"
#include "platform/pads.h"

namespace netplay {

uint16_t delay_passes(uint16_t delay_ms, int16_t ncycles) {
    // Adding 999 rounds up: 60 ms at 18 passes a second is 1080, and 2079 / 1000 gives 2.
    return static_cast<uint16_t>((static_cast<uint32_t>(delay_ms) * ncycles + 999) / 1000);
}

uint32_t due_pass(uint32_t sent, uint32_t now, uint16_t delay) {
    // With delay 5 at pass 103, a key sent at 100 is due at 105, and one sent at 90 at 103, not
    // 95.
    return std::max(now, std::min(sent, now) + delay);
}

bool human_slot(int s) { return s > cfg.NOFBTS && s <= cfg.NUMP; }

bool remote_may_hold(int s, bool host_plays) {
    return human_slot(s) && !(host_plays && s == cfg.NOFBTS + 1);
}

int free_human_slot(const Seats& seats, bool host_plays) {
    // Seats has no entry above 4, so NUMP is capped before it serves as an index.
    for (int s = std::min<int>(cfg.NUMP, 4); s >= 1; --s)
        if (remote_may_hold(s, host_plays) && seats[s].peer < 0 && plat::pad_seat_of(s) == 0)
            return s;
    return 0;
}

int free_seats(const Seats& seats, bool host_plays, int waiting) {
    int n = 0;
    for (int s = std::min<int>(cfg.NUMP, 4); s >= 1; --s)
        n += remote_may_hold(s, host_plays) && seats[s].peer < 0 && plat::pad_seat_of(s) == 0;
    return std::max(0, n - waiting);
}

bool remote_seat_in_game(const Seats& seats) {
    for (int p = 1; p <= 4; ++p)
        if (seats[p].peer >= 0 || seats[p].gone) return true;
    return false;
}

bool host_may_press(const Seats& seats, uint8_t c, bool extended) {
    if (extended || c == 'p') return true;
    for (int p = 1; p <= cfg.NUMP && p <= 4; ++p)
        if ((seats[p].peer >= 0 || seats[p].gone) &&
            cfg.KE[p].find(static_cast<char>(c)) != std::string::npos)
            return false;
    return true;
}

void take_keys(Seat& s, int seat, std::string_view keys, uint32_t due, uint64_t now_ms) {
    // Messages due at the same pass share one count, so keys split over several messages still
    // meet the same limit.
    if (s.counted_pass != due) s.counted = 0;
    s.counted_pass = due;
    for (char c : keys) {
        const bool pause = c == 'p';
        if (!pause && cfg.KE[seat].find(c) == std::string::npos) continue;
        if (s.n_waiting == SEAT_WAITING || s.counted == KEYS_PER_PASS) break;
        if (pause) {
            // A p that comes too soon is skipped without being counted, and the keys after it are
            // still looked at.
            if (s.paused_once && now_ms - s.last_pause_ms < PAUSE_EVERY_MS) continue;
            s.paused_once = true;
            s.last_pause_ms = now_ms;
        }
        s.waiting[s.n_waiting++] = {due, static_cast<uint8_t>(c), false};
        ++s.counted;
    }
}

int due_keys(Seat& s, uint32_t now, bool held, bool& pause_now, uint8_t out[KEYS_PER_PASS]) {
    int kept = 0, entered = 0;
    for (int i = 0; i < s.n_waiting; ++i) {
        const Key k = s.waiting[i];
        // Keys sent for different passes may fall due together: still a few per pass.
        if (k.due > now || (pause_now && k.c != 'p') || entered == KEYS_PER_PASS) {
            // Closes the gaps in place: kept never passes i, so no unread key is overwritten and
            // the oldest stays first.
            s.waiting[kept++] = k;
            continue;
        }
        if (held && k.c != 'p') continue;
        pause_now = pause_now || k.c == 'p';
        out[entered++] = k.c;
    }
    s.n_waiting = kept;
    return entered;
}

}  // namespace netplay
