#include "controls/controls.h"

#include <cstdint>
#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"

const char* const DIRECT[5] = {"", "up", "left", "right", "down"};

namespace {

// Key position 1..4 steers direction POSDIR[pos]; direction d is steered by key position DIRPOS[d].
constexpr int16_t POSDIR[5] = {0, DIR_UP, DIR_LEFT, DIR_RIGHT, DIR_DOWN};
constexpr int DIRPOS[5] = {0, 3, 4, 2, 1};

// A key string edited by hand may be shorter than four keys: a missing position holds no key.
bool has_pos(const std::string& s, int pos) {
    return pos >= 1 && static_cast<std::size_t>(pos) <= s.size();
}

}  // namespace

int16_t pos_to_dir(int pos) { return pos >= 1 && pos <= 4 ? POSDIR[pos] : 0; }

int key_pos(int16_t dir) { return dir >= DIR_RIGHT && dir <= DIR_UP ? DIRPOS[dir] : 0; }

// The highest slot whose key string holds c; 0 when no key string holds it.
int16_t WHKEY(char c) {
    int16_t p = 0;
    for (int16_t i = 1; i <= 4; ++i)
        if (cfg.KE[i].find(c) != std::string::npos) p = i;
    return p;
}

// Relative control: the right and left keys turn one step from the heading asked for last, the
// up and down keys keep the snake's direction; c becomes the key of the resulting direction.
int16_t CONVERT(char& c) {
    auto CNV = [](int16_t d, char ch) -> int16_t {
        if (ch == 'l') --d;
        if (ch == 'r') ++d;
        if (d == DIR_RIGHT - 1) d = DIR_UP;
        if (d == DIR_UP + 1) d = DIR_RIGHT;
        return d;
    };

    const int16_t p = WHKEY(c);
    const std::string& k = cfg.KE[p];
    const int16_t h = arena.DLOG[p];
    int16_t r;
    if (has_pos(k, 3) && c == k[2]) r = CNV(h, 'r');
    else if (has_pos(k, 2) && c == k[1]) r = CNV(h, 'l');
    else r = arena.DI[p];
    const int pos = key_pos(r);
    if (has_pos(k, pos)) c = k[pos - 1];
    return r;
}

void SHOW_KEYS(std::string s) {
    for (int i = 1; i <= 4; ++i) {
        const std::string name = DIRECT[i];
        WRT(name);
        if (name.size() < 10) WRT(std::string(10 - name.size(), ' '));
        WRTLN(has_pos(s, i) ? std::string(1, s[i - 1]) : std::string());
    }
}

// Asks for the four keys in the order up, left, right, down. Control keys, the space, the
// punctuation below the digits and the digit 0 cannot be keys (the apostrophe can). The old
// keys stay until the fourth new one is in: a window closed half-way saves them, not a part.
void OFFER(std::string& s) {
    CLR(1);
    std::string n;
    for (int i = 1; i <= 4; ++i) {
        WRT(DIRECT[i]);
        WRT(": ");
        char ch;
        do READCH(ch);
        while (static_cast<uint8_t>(ch) < 49 && ch != '\'');
        n += ch;
        WRTLN("");
    }
    s = n;
}
