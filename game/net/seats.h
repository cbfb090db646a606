#pragma once
// The host's seats and input delay as plain rules, without a transport: which human player a
// remote player drives, when its keys and the host's own enter the game, and how many.
#include <cstdint>
#include <string_view>

namespace netplay {

// Keys of one seat waiting for their pass, and keys one seat may add to one pass.
constexpr int SEAT_WAITING = 8;
constexpr int KEYS_PER_PASS = 4;
// A seated player may pause or resume the game this often.
constexpr uint64_t PAUSE_EVERY_MS = 2000;

struct Key {
    uint32_t due = 0;       // the pass count after which it enters the game
    uint8_t c = 0;          // the key byte, or an extended key's scan code
    bool extended = false;  // an extended key (the host's keyboard only)
};

// A human player's slot held by a remote player.
struct Seat {
    int peer = -1;              // the connection that holds it, -1: none
    uint64_t token = 0;         // its holder's reconnect token, which takes the seat back
    bool gone = false;          // it went during the game: the snake goes on unsteered
    Key waiting[SEAT_WAITING];  // its keys waiting for their pass, oldest first
    int n_waiting = 0;          // how many
    uint32_t counted_pass = 0;  // the pass the count below is for
    int counted = 0;            // keys taken for that pass
    uint64_t last_pause_ms = 0;
    bool paused_once = false;  // a p was taken in this game (last_pause_ms holds when)
    bool disagreed = false;    // its DISAGREE of this game was taken
};
// Players 1..4; seats[0] is never one.
using Seats = Seat[5];

// The input delay in passes: delay_ms at ncycles passes a second, rounded up.
uint16_t delay_passes(uint16_t delay_ms, int16_t ncycles);
// The pass after which a key sent when the client's screen showed pass `sent` enters the game,
// the host's game being at pass now: no screen is ahead of the host's, and a key later than
// its delay enters at once.
uint32_t due_pass(uint32_t sent, uint32_t now, uint16_t delay);

// Whether player s is a human player of the settings in force.
bool human_slot(int s);
// Whether a remote player may hold player s: a human player, but never the first one while
// the host plays (its keyboard or a controller keeps that one).
bool remote_may_hold(int s, bool host_plays);
// The highest player a remote player may hold that no remote player holds and no controller
// drives; 0: none.
int free_human_slot(const Seats& seats, bool host_plays);
// The seats a player joining now could take: the players a remote player may hold that no
// remote player holds and no controller drives, less the connections (waiting) that will take
// one at the next game's start.
int free_seats(const Seats& seats, bool host_plays, int waiting);
// Whether a remote player takes part in the game: it holds a seat, or held one and went.
bool remote_seat_in_game(const Seats& seats);
// Whether the host's keyboard may press key c (extended: a scan code) while remote players
// take part: a remote seat's keys are not the host's to press, its p and arrows are.
bool host_may_press(const Seats& seats, uint8_t c, bool extended);

// Takes the keys of one KEYS message of player `seat` for pass due, at now_ms: only the seat's
// own keys and p, at most KEYS_PER_PASS for one pass and SEAT_WAITING waiting, a p at most
// every PAUSE_EVERY_MS.
void take_keys(Seat& s, int seat, std::string_view keys, uint32_t due, uint64_t now_ms);
// The keys of a seat that are due at pass now, into out (at most KEYS_PER_PASS); the rest wait.
// Once a p has entered in this pass (pause_now, which a p taken here sets) only a p enters; a
// game held with p (held) is resumed only by p, and the other keys are dropped.
int due_keys(Seat& s, uint32_t now, bool held, bool& pause_now, uint8_t out[KEYS_PER_PASS]);

}  // namespace netplay
