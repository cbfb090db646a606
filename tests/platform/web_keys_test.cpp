// The page's key presses as the browser names them, into the DOS key queue: the same bytes the
// window gives for the same keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/pads.h"
#include "platform/web/keys.h"

namespace {

struct Case {
    const char* key;
    const char* code;  // the key's place; "" where it does not matter
    bool ctrl, alt;
    std::vector<uint8_t> bytes;  // what the queue holds afterwards; none: the key is not taken
};

std::vector<uint8_t> drain() {
    std::vector<uint8_t> out;
    while (plat::queued_keys() > 0) out.push_back(plat::readkey());
    return out;
}

TEST(WebKeys, MapsLikeTheWindow) {
    const Case cases[] = {
        {"Enter", "", false, false, {13}},
        {"Escape", "", false, false, {27}},
        {"Backspace", "", false, false, {8}},
        // Tab moves on from the canvas, and the function keys stay the browser's.
        {"Tab", "", false, false, {}},
        {"ArrowUp", "", false, false, {0, 72}},
        {"ArrowLeft", "", false, false, {0, 75}},
        {"ArrowRight", "", false, false, {0, 77}},
        {"ArrowDown", "", false, false, {0, 80}},
        {"Home", "", false, false, {0, 71}},
        {"PageDown", "", false, false, {0, 81}},
        {"Delete", "", false, false, {0, 83}},
        {"F1", "", false, false, {}},
        {"F10", "", false, false, {}},
        {"a", "", false, false, {'a'}},
        {"W", "", false, false, {'W'}},
        {"8", "Digit8", false, false, {'8'}},
        {" ", "", false, false, {' '}},
        {"/", "", false, false, {'/'}},
        // Characters beyond ASCII as their CP437 codes, or not at all.
        {"\xc3\xa9", "", false, false, {130}},       // e acute
        {"\xc3\x9f", "", false, false, {225}},       // sharp s
        {"\xe2\x82\xac", "", false, false, {}},      // euro sign: not in the PC's set
        {"\xf0\x9f\x98\x80", "", false, false, {}},  // an emoji
        // Ctrl+letter is a control code; with Alt as well (AltGr) it types the character.
        {"c", "", true, false, {3}},
        {"Z", "", true, false, {26}},
        {"1", "", true, false, {}},
        {"@", "", true, true, {'@'}},
        // Names of keys that give nothing, and what is no single character.
        {"Shift", "", false, false, {}},
        {"Dead", "", false, false, {}},
        {"Unidentified", "", false, false, {}},
        {"ab", "", false, false, {}},
        {"\xc3", "", false, false, {}},
        {"", "", false, false, {}},
    };
    plat::clear_keys();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key \"") + c.key + "\"" + (c.ctrl ? " ctrl" : "") +
                     (c.alt ? " alt" : ""));
        EXPECT_EQ(plat::web::key_down(c.key, c.code, c.ctrl, c.alt), !c.bytes.empty());
        EXPECT_EQ(drain(), c.bytes);
    }
}

// The top-row digit keys of a layout that types other characters there (AZERTY): digits where
// the game reads a menu digit, their characters in a game and in the entry of a player's keys.
TEST(WebKeys, MenuDigitsByPlace) {
    struct Place {
        const char* key;
        const char* code;
        bool ctrl;
        uint8_t menu, game, entry;  // what each gives; 0: nothing
    };
    const Place cases[] = {
        {"&", "Digit1", false, '1', '&', '&'},
        {"\xc3\xa9", "Digit2", false, '2', 130, 130},  // e acute
        {"'", "Digit4", false, '4', '\'', '\''},
        {"\xc3\xa0", "Digit0", false, '0', 133, 133},  // a grave
        {"1", "Digit1", false, '1', '1', '1'},         // with Shift, or a US layout
        {"1", "Numpad1", false, '1', '1', '1'},
        {"&", "Digit1", true, 0, 0, 0},  // Ctrl keeps the key as it is
        {"a", "KeyQ", false, 'a', 'a', 'a'},
    };
    plat::clear_keys();
    for (const Place& c : cases) {
        SCOPED_TRACE(std::string("key \"") + c.key + "\" at " + c.code);
        const auto press = [&c]() {
            plat::web::key_down(c.key, c.code, c.ctrl, false);
            return drain();
        };
        const auto bytes = [](uint8_t b) {
            return b ? std::vector<uint8_t>{b} : std::vector<uint8_t>{};
        };
        EXPECT_EQ(press(), bytes(c.menu));
        plat::set_pad_in_game(true);
        EXPECT_EQ(press(), bytes(c.game));
        plat::set_pad_in_game(false);
        plat::set_text_entry(true);
        EXPECT_EQ(press(), bytes(c.entry));
        plat::set_text_entry(false);
    }
}

}  // namespace
