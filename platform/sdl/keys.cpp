#include "platform/sdl/keys.h"

#include <cstdint>

#include "platform/keyboard.h"

namespace plat::sdl {

namespace {

// The upper half of the PC character set, 128..255, as Unicode.
const uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void push_char(uint32_t cp) {
    if (cp >= 32 && cp < 127) {
        push_key(static_cast<uint8_t>(cp));
        return;
    }
    for (int i = 0; i < 128; ++i)
        if (CP437_HIGH[i] == cp) {
            push_key(static_cast<uint8_t>(128 + i));
            return;
        }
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

}  // namespace

void key_down(const SDL_Keysym& k) {
    switch (k.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: push_key(13); return;
    case SDLK_ESCAPE: push_key(27); return;
    case SDLK_BACKSPACE: push_key(8); return;
    case SDLK_TAB: push_key(9); return;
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
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        uint32_t cp = *s;
        // Continuation bytes that follow a leading byte 0xxxxxxx, 110xxxxx, 1110xxxx, 11110xxx.
        int more = cp < 0x80          ? 0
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
