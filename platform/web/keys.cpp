#include "platform/web/keys.h"

#include <cstdint>
#include <cstring>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace plat::web {

namespace {

struct Named {
    const char* name;
    uint8_t code;
};

// Keys that give a character of their own. Tab is the page's: it moves on from the canvas.
constexpr Named PLAIN[] = {{"Enter", CH_ENTER}, {"Escape", CH_ESC}, {"Backspace", 8}};

// The extended keys and their PC scan codes. The browser names a keypad key by what it does,
// so with NumLock off the keypad gives the cursor keys, as on a PC. The game reads no function
// key, so F1 to F10 stay the browser's.
constexpr Named EXTENDED[] = {
    {"ArrowUp", SC_UP}, {"ArrowDown", SC_DOWN}, {"ArrowLeft", SC_LEFT}, {"ArrowRight", SC_RIGHT},
    {"Home", SC_HOME},  {"End", SC_END},        {"PageUp", SC_PGUP},    {"PageDown", SC_PGDN},
    {"Insert", SC_INS}, {"Delete", SC_DEL},
};

// The digit of a top-row digit key ("Digit1") whose layout types another character there,
// while the game reads a menu digit; 0 otherwise.
char digit_by_place(const char* key, const char* code, bool ctrl, bool alt) {
    if (!digits_by_place() || ctrl || alt || std::strncmp(code, "Digit", 5) != 0) return 0;
    const char d = code[5];
    if (d < '0' || d > '9' || code[6] != 0) return 0;
    return key[0] == d && key[1] == 0 ? 0 : d;
}

// The one Unicode character that key spells, or -1 when it is a key's name or not UTF-8.
int32_t single_char(const char* key) {
    const auto* s = reinterpret_cast<const unsigned char*>(key);
    const uint32_t lead = s[0];
    const int more = lead < 0x80         ? 0
                     : (lead >> 5) == 6  ? 1
                     : (lead >> 4) == 14 ? 2
                     : (lead >> 3) == 30 ? 3
                                         : -1;
    if (lead == 0 || more < 0) return -1;
    uint32_t cp = lead & (more ? (0x3Fu >> more) : 0x7Fu);
    for (int i = 1; i <= more; ++i) {
        if ((s[i] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    return s[more + 1] == 0 ? static_cast<int32_t>(cp) : -1;
}

}  // namespace

bool key_down(const char* key, const char* code, bool ctrl, bool alt) {
    if (const char d = digit_by_place(key, code, ctrl, alt)) {
        push_key(static_cast<uint8_t>(d));
        return true;
    }
    for (const Named& k : PLAIN) {
        if (std::strcmp(key, k.name) == 0) {
            push_key(k.code);
            return true;
        }
    }
    for (const Named& k : EXTENDED) {
        if (std::strcmp(key, k.name) == 0) {
            push_extended(k.code);
            return true;
        }
    }
    const int32_t cp = single_char(key);
    if (cp < 0) return false;
    // Ctrl+letter gives no text. With Alt as well it is AltGr on some systems, which types text.
    if (ctrl && !alt) {
        const int32_t lower = cp | 0x20;
        if (lower < 'a' || lower > 'z') return false;
        push_key(static_cast<uint8_t>(lower - 'a' + 1));
        return true;
    }
    // Printable ASCII as it is; any other character as its code in the upper half of the PC
    // character set, or not at all.
    const int c = unicode_to_cp437(static_cast<char32_t>(cp));
    if ((cp >= 32 && cp < 127) || c >= 128) {
        push_key(static_cast<uint8_t>(c));
        return true;
    }
    return false;
}

}  // namespace plat::web
