#include "platform/pads.h"

#include "platform/keyboard.h"

namespace plat {

namespace {

const PadPlayers* players = nullptr;
bool in_game = false;
// Names of the seated controllers, "" for an empty seat; fixed space, since a controller may
// arrive while a game runs. At most 44 characters: the keys page shows them from column 34.
constexpr std::size_t NAME_SIZE = 45;
char names[PAD_SEATS + 1][NAME_SIZE] = {};
unsigned changes = 0;
int unseated = 0;

bool valid_seat(int seat) { return seat >= 1 && seat <= PAD_SEATS; }

}  // namespace

void set_pad_players(const PadPlayers* p) { players = p; }
const PadPlayers* pad_players_given() { return players; }
void set_pad_in_game(bool on) { in_game = on; }
bool pad_in_game() { return in_game; }
bool pad_game_moving() { return in_game && players && !players->paused(); }

int16_t pad_player(int seat) {
    if (!players || !valid_seat(seat)) return 0;
    const int p = players->first_human() + seat - 1;
    return p >= 1 && p <= players->last_human() && p <= 4 ? static_cast<int16_t>(p) : 0;
}

int16_t pad_light(int seat) { return pad_player(seat); }

bool pad_waiting(int seat) { return valid_seat(seat) && names[seat][0] && pad_player(seat) == 0; }

void pad_press(int seat, PadButton b) {
    const int16_t p = pad_player(seat);
    if (p == 0) return;
    switch (b) {
    case PadButton::start: push_key(in_game ? 'p' : 13); return;
    case PadButton::back: push_key(27); return;
    default: break;
    }
    if (!in_game) return;
    // A key string edited by hand may lack a position; a zero byte cannot be a key, since the
    // keyboard's zero announces an extended key.
    const std::string& k = players->keys(p);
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
        names[seat][i] = c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    }
    names[seat][i] = 0;
    ++changes;
}

void clear_pad_seat(int seat) {
    if (!valid_seat(seat)) return;
    names[seat][0] = 0;
    ++changes;
}

int pad_seat_of(int16_t player) {
    for (int s = 1; s <= PAD_SEATS; ++s)
        if (names[s][0] && pad_player(s) == player && player != 0) return s;
    return 0;
}

const char* pad_name(int seat) { return valid_seat(seat) ? names[seat] : ""; }

void set_pads_unseated(int n) {
    if (n == unseated) return;
    unseated = n;
    ++changes;
}
int pads_unseated() { return unseated; }
unsigned pad_changes() { return changes; }

}  // namespace plat
