#pragma once
// Game controllers as the game sees them. A controller sits in one of four seats, given in the
// order the controllers arrive; seat n drives the n-th human player slot. Its buttons press
// keys into the key queue: the d-pad and the stick press the player's own keys for up, left,
// right and down, so that every rule of the key path holds for them as for the keyboard.
// The window back end reads the controllers; the game tells the controllers who plays.
#include <cstdint>
#include <string>

namespace plat {

constexpr int PAD_SEATS = 4;

// The game's side: which player slots are human and the key strings of the players.
class PadPlayers {
public:
    virtual ~PadPlayers() = default;
    // The human player slots are first_human() .. last_human() (none when first > last).
    virtual int16_t first_human() const = 0;
    virtual int16_t last_human() const = 0;
    // Key string of player 1..4: its characters 1..4 are the keys for up, left, right, down.
    virtual const std::string& keys(int16_t player) const = 0;
    // The game waits paused (asked only while a game runs).
    virtual bool paused() const = 0;
    // A recorded game is being played back.
    virtual bool replaying() const { return false; }
};
void set_pad_players(const PadPlayers* p);
// The players as the game gave them; null before it did.
const PadPlayers* pad_players_given();

// A game runs, paused or not, from its set-up to its end screen. Start is then 'p' (which also
// starts a paused game); in the menus and on the end screen it is Enter.
void set_pad_in_game(bool on);
bool pad_in_game();
// A game runs and is not paused: the snakes move.
bool pad_game_moving();

// What a controller presses. up..down are the key positions 1..4.
enum class PadButton : uint8_t { up = 1, left, right, down, start, back };
// The controller in seat 1..4 pressed b: its key goes into the key queue, if it has one.
void pad_press(int seat, PadButton b);
// The player slot that seat 1..4 drives; 0 when the seat lies beyond the human players.
int16_t pad_player(int seat);
// The number a controller's player lights show, and the keys page calls it by: the number of
// the player it drives; 0 (lights off) while it waits beyond the human players.
int16_t pad_light(int seat);
// A controller sits in the seat but drives nobody: it waits for a human player slot.
bool pad_waiting(int seat);

// The back end tells which seats hold a controller, and the controller's name.
void set_pad_seat(int seat, const char* name);
void clear_pad_seat(int seat);
// The seat of the controller that drives player p, 0 when none does; its name.
int pad_seat_of(int16_t player);
const char* pad_name(int seat);
// Controllers plugged in while every seat is taken: they wait for a free one.
void set_pads_unseated(int n);
int pads_unseated();
// Counts the controllers that came and went, so that a page showing them can follow.
unsigned pad_changes();

}  // namespace plat
