#include "platform/sdl/keys.h"

#include <cstdint>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace plat::sdl {

namespace {

// Printable ASCII as it is; any other character as its code in the upper half of the PC
// character set, or not at all.
void push_char(uint32_t cp) {
    int c = unicode_to_cp437(static_cast<char32_t>(cp));
    if ((cp >= 32 && cp < 127) || c >= 128) push_key(static_cast<uint8_t>(c));
}

// The scan code of an extended key, 0 for any other key. With NumLock off the keypad gives
// the cursor keys, as on a PC.
uint8_t scan_code(const SDL_Keysym& k) {
    switch (k.sym) {
    case SDLK_UP: return SC_UP;
    case SDLK_DOWN: return SC_DOWN;
    case SDLK_LEFT: return SC_LEFT;
    case SDLK_RIGHT: return SC_RIGHT;
    case SDLK_HOME: return SC_HOME;
    case SDLK_END: return SC_END;
    case SDLK_PAGEUP: return SC_PGUP;
    case SDLK_PAGEDOWN: return SC_PGDN;
    case SDLK_INSERT: return SC_INS;
    case SDLK_DELETE: return SC_DEL;
    default: break;
    }
    if (k.sym >= SDLK_F1 && k.sym <= SDLK_F10)
        return static_cast<uint8_t>(SC_F1 + (k.sym - SDLK_F1));
    if (k.mod & KMOD_NUM) return 0;
    switch (k.sym) {
    case SDLK_KP_8: return SC_UP;
    case SDLK_KP_2: return SC_DOWN;
    case SDLK_KP_4: return SC_LEFT;
    case SDLK_KP_6: return SC_RIGHT;
    case SDLK_KP_7: return SC_HOME;
    case SDLK_KP_1: return SC_END;
    case SDLK_KP_9: return SC_PGUP;
    case SDLK_KP_3: return SC_PGDN;
    case SDLK_KP_0: return SC_INS;
    case SDLK_KP_PERIOD: return SC_DEL;
    default: return 0;
    }
}

// What the keys of the window left for the next event; every member has its program-start
// value.
struct KeysState {
    // A top-row digit key taken by its place: the text the layout types there follows the key
    // as a text event of its own, and is not the game's.
    bool skip_text = false;
};
KeysState st;

// The digit of a top-row digit key while the game reads a menu digit, whatever the layout
// types there; 0 otherwise. SDL names these keys by their digits on every layout, so only the
// text event tells what was typed: it is dropped. Ctrl or Alt (AltGr) keep the key as it is.
char digit_by_place(const SDL_Keysym& k) {
    if (!digits_by_place() || (k.mod & (KMOD_CTRL | KMOD_ALT))) return 0;
    if (k.scancode < SDL_SCANCODE_1 || k.scancode > SDL_SCANCODE_0) return 0;
    return k.scancode == SDL_SCANCODE_0 ? '0'
                                        : static_cast<char>('1' + (k.scancode - SDL_SCANCODE_1));
}

}  // namespace

void key_down(const SDL_Keysym& k) {
    st.skip_text = false;
    if (const char d = digit_by_place(k)) {
        push_key(static_cast<uint8_t>(d));
        st.skip_text = true;
        return;
    }
    switch (k.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: push_key(CH_ENTER); return;
    case SDLK_ESCAPE: push_key(CH_ESC); return;
    case SDLK_BACKSPACE: push_key(8); return;
    case SDLK_TAB:
        if (k.mod & KMOD_SHIFT) push_extended(SC_BACKTAB);
        else push_key(9);
        return;
    default: break;
    }
    // Ctrl+letter gives no text. With Alt as well it is AltGr on some systems, which types text.
    if ((k.mod & KMOD_CTRL) && !(k.mod & KMOD_ALT) && k.sym >= SDLK_a && k.sym <= SDLK_z) {
        push_key(static_cast<uint8_t>(k.sym - SDLK_a + 1));
        return;
    }
    if (uint8_t sc = scan_code(k)) push_extended(sc);
}

void text_input(const char* utf8) {
    if (st.skip_text) {
        st.skip_text = false;
        return;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        uint32_t cp = *s;
        // Continuation bytes that follow a leading byte 0xxxxxxx, 110xxxxx, 1110xxxx, 11110xxx.
        int more = cp < 0x80         ? 0
                   : (cp >> 5) == 6  ? 1
                   : (cp >> 4) == 14 ? 2
                   : (cp >> 3) == 30 ? 3
                                     : -1;
        ++s;
        if (more < 0) continue;  // a stray continuation byte
        cp &= more ? (0x3Fu >> more) : 0x7Fu;
        bool ok = true;
        for (int i = 0; i < more; ++i, ++s) {
            if ((*s & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*s & 0x3F);
        }
        if (ok) push_char(cp);
    }
}

}  // namespace plat::sdl
