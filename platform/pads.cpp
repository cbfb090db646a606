#include "platform/pads.h"

#include "platform/keyboard.h"

namespace plat {

namespace {

// At most 44 characters of a controller's name: the keys page shows them from column 34.
constexpr std::size_t NAME_SIZE = 45;

// The controllers' seats and whom they play for; every member has its program-start value.
struct PadState {
    const PadPlayers* players = nullptr;  // the game's players (game/pads.cpp)
    bool in_game = false;                 // a game runs: buttons steer instead of choosing
    // Names of the seated controllers, "" for an empty seat; fixed space, since a controller
    // may arrive while a game runs.
    char names[PAD_SEATS + 1][NAME_SIZE] = {};
    unsigned changes = 0;  // counts the changes of the seats and of the unseated count
    int unseated = 0;      // controllers plugged in beyond the seats
};
PadState st;

bool valid_seat(int seat) { return seat >= 1 && seat <= PAD_SEATS; }

}  // namespace

void set_pad_players(const PadPlayers* p) { st.players = p; }
const PadPlayers* pad_players_given() { return st.players; }
void set_pad_in_game(bool on) { st.in_game = on; }
bool pad_in_game() { return st.in_game; }
bool pad_game_moving() { return st.in_game && st.players && !st.players->paused(); }

int16_t pad_player(int seat) {
    if (!st.players || !valid_seat(seat)) return 0;
    const int p = st.players->first_human() + seat - 1;
    return p >= 1 && p <= st.players->last_human() && p <= 4 ? static_cast<int16_t>(p) : 0;
}

int16_t pad_light(int seat) { return pad_player(seat); }

bool pad_waiting(int seat) {
    return valid_seat(seat) && st.names[seat][0] && pad_player(seat) == 0;
}

void pad_press(int seat, PadButton b) {
    const int16_t p = pad_player(seat);
    if (p == 0) return;
    switch (b) {
    case PadButton::start: push_key(st.in_game ? 'p' : CH_ENTER); return;
    case PadButton::back: push_key(CH_ESC); return;
    default: break;
    }
    if (!st.in_game) return;
    // A key string edited by hand may lack a position; a zero byte cannot be a key, since the
    // keyboard's zero announces an extended key.
    const std::string& k = st.players->keys(p);
    const std::size_t pos = static_cast<std::size_t>(b);
    if (pos <= k.size() && k[pos - 1] != 0) push_key(static_cast<uint8_t>(k[pos - 1]));
}

void set_pad_seat(int seat, const char* name) {
    if (!valid_seat(seat)) return;
    if (!name || !*name) name = "?";
    // Shown in the 8 x 8 font: anything but printable ASCII becomes '?'.
    std::size_t i = 0;
    for (; i + 1 < NAME_SIZE && name[i]; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        st.names[seat][i] = c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    }
    st.names[seat][i] = 0;
    ++st.changes;
}

void clear_pad_seat(int seat) {
    if (!valid_seat(seat)) return;
    st.names[seat][0] = 0;
    ++st.changes;
}

int pad_seat_of(int16_t player) {
    for (int s = 1; s <= PAD_SEATS; ++s)
        if (st.names[s][0] && pad_player(s) == player && player != 0) return s;
    return 0;
}

const char* pad_name(int seat) { return valid_seat(seat) ? st.names[seat] : ""; }

void set_pads_unseated(int n) {
    if (n == st.unseated) return;
    st.unseated = n;
    ++st.changes;
}
int pads_unseated() { return st.unseated; }
unsigned pad_changes() { return st.changes; }

}  // namespace plat
