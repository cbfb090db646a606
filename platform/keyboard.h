#pragma once
// The key queue in the DOS model: a printable key is its character; an extended key is the
// byte 0 followed by its PC scan code (72 up, 75 left, 77 right, 80 down, ...).
#include <cstdint>

namespace plat {

// PC scan codes of the extended keys the back ends deliver.
enum Scan : uint8_t {
    SC_BACKTAB = 15,  // Shift-Tab
    SC_F1 = 59,
    SC_F2,
    SC_F3,
    SC_F4,
    SC_F5,
    SC_F6,
    SC_F7,
    SC_F8,
    SC_F9,
    SC_F10,
    SC_HOME = 71,
    SC_UP = 72,
    SC_PGUP = 73,
    SC_LEFT = 75,
    SC_RIGHT = 77,
    SC_END = 79,
    SC_DOWN = 80,
    SC_PGDN = 81,
    SC_INS = 82,
    SC_DEL = 83,
};

// Back ends and tests put keys in.
void push_key(uint8_t c);
void push_extended(uint8_t scan);
void clear_keys();
// While a divert is set, what push_key and push_extended are given (the keyboard's and the
// controllers' keys) goes to it instead of the queue (extended: c is a scan code); queue_key
// and queue_extended always fill the queue. Network play's host holds its own keys back so.
void set_key_divert(void (*divert)(uint8_t c, bool extended));
void queue_key(uint8_t c);
void queue_extended(uint8_t scan);
// Number of bytes waiting, without asking the back end.
int queued_keys();

// A key is waiting (the back end is asked first, without waiting).
bool keypressed();
// Like keypressed, but when nothing is waiting the back end may wait up to ms milliseconds for
// a key, so that a polling loop does not spin a processor core.
bool keypressed_wait(int ms);
// The longest single wait of readkey for the back end. A key, or any event of the window or
// the terminal, ends it at once, so a long wait costs no time; it keeps a program idling in a
// menu from waking up many times a second.
constexpr int KEY_WAIT_MS = 500;
// The key bytes of Enter and Esc.
constexpr uint8_t CH_ENTER = 13, CH_ESC = 27;
// The next byte of the queue; waits for a key when the queue is empty.
uint8_t readkey();

// The player types characters that stand for themselves (the entry of a player's keys).
void set_text_entry(bool on);
// The program reads a menu digit now (a menu, a settings page, a number prompt): not in a game
// and not in a text entry. Then the back ends take the top-row digit keys by their place, so
// that a layout typing other characters there (AZERTY: & and accented letters) still chooses
// the menu's items.
bool digits_by_place();

}  // namespace plat
