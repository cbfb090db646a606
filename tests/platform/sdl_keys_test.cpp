// The window's key events into the DOS key queue: the top-row digit keys of a layout that types
// other characters there (AZERTY) choose the menus' items by their place.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/pads.h"
#include "platform/sdl/keys.h"

namespace {

std::vector<uint8_t> drain() {
    std::vector<uint8_t> out;
    while (plat::queued_keys() > 0) out.push_back(plat::readkey());
    return out;
}

// A key as SDL gives it: its key event, then the text event of what the layout typed (none
// when text is null).
std::vector<uint8_t> press(SDL_Scancode place, SDL_Keycode sym, uint16_t mod, const char* text) {
    SDL_Keysym k{};
    k.scancode = place;
    k.sym = sym;
    k.mod = mod;
    plat::sdl::key_down(k);
    if (text) plat::sdl::text_input(text);
    return drain();
}

using Bytes = std::vector<uint8_t>;

TEST(SdlKeys, MenuDigitsByPlace) {
    struct Case {
        const char* what;
        SDL_Scancode place;
        SDL_Keycode sym;
        uint16_t mod;
        const char* text;
        Bytes menu, game, entry;
    };
    // SDL names the top-row keys by their digits on every layout; the text tells the rest.
    const Case cases[] = {
        {"AZERTY 1", SDL_SCANCODE_1, '1', 0, "&", {'1'}, {'&'}, {'&'}},
        {"AZERTY 2", SDL_SCANCODE_2, '2', 0, "\xc3\xa9", {'2'}, {130}, {130}},
        {"AZERTY 4", SDL_SCANCODE_4, '4', 0, "'", {'4'}, {'\''}, {'\''}},
        {"AZERTY 0", SDL_SCANCODE_0, '0', 0, "\xc3\xa0", {'0'}, {133}, {133}},
        {"AZERTY Shift+1", SDL_SCANCODE_1, '1', KMOD_LSHIFT, "1", {'1'}, {'1'}, {'1'}},
        {"US 9", SDL_SCANCODE_9, '9', 0, "9", {'9'}, {'9'}, {'9'}},
        {"US Shift+2", SDL_SCANCODE_2, '2', KMOD_LSHIFT, "@", {'2'}, {'@'}, {'@'}},
        {"keypad 1", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, "1", {'1'}, {'1'}, {'1'}},
        {"AltGr+0", SDL_SCANCODE_0, '0', KMOD_RALT, "@", {'@'}, {'@'}, {'@'}},
        {"Ctrl+1", SDL_SCANCODE_1, '1', KMOD_LCTRL, nullptr, {}, {}, {}},
        {"AZERTY Q", SDL_SCANCODE_A, 'a', 0, "a", {'a'}, {'a'}, {'a'}},
    };
    plat::clear_keys();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(press(c.place, c.sym, c.mod, c.text), c.menu);
        plat::set_pad_in_game(true);
        EXPECT_EQ(press(c.place, c.sym, c.mod, c.text), c.game);
        plat::set_pad_in_game(false);
        plat::set_text_entry(true);
        EXPECT_EQ(press(c.place, c.sym, c.mod, c.text), c.entry);
        plat::set_text_entry(false);
    }
}

// A digit key whose layout gave no text (a dead key there) leaves the next key's text alone.
TEST(SdlKeys, DroppedTextIsOnlyTheDigitKeys) {
    plat::clear_keys();
    EXPECT_EQ(press(SDL_SCANCODE_2, '2', 0, nullptr), Bytes{'2'});
    EXPECT_EQ(press(SDL_SCANCODE_A, 'a', 0, "a"), Bytes{'a'});
}

}  // namespace
