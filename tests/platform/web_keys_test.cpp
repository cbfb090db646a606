// The page's key presses as the browser names them, into the DOS key queue: the same bytes the
// window gives for the same keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/web/keys.h"

namespace {

struct Case {
    const char* key;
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
        {"Enter", false, false, {13}},
        {"Escape", false, false, {27}},
        {"Backspace", false, false, {8}},
        {"Tab", false, false, {9}},
        {"ArrowUp", false, false, {0, 72}},
        {"ArrowLeft", false, false, {0, 75}},
        {"ArrowRight", false, false, {0, 77}},
        {"ArrowDown", false, false, {0, 80}},
        {"Home", false, false, {0, 71}},
        {"PageDown", false, false, {0, 81}},
        {"Delete", false, false, {0, 83}},
        {"F1", false, false, {0, 59}},
        {"F10", false, false, {0, 68}},
        {"F11", false, false, {}},
        {"a", false, false, {'a'}},
        {"W", false, false, {'W'}},
        {"8", false, false, {'8'}},
        {" ", false, false, {' '}},
        {"/", false, false, {'/'}},
        // Characters beyond ASCII as their CP437 codes, or not at all.
        {"\xc3\xa9", false, false, {130}},       // e acute
        {"\xc3\x9f", false, false, {225}},       // sharp s
        {"\xe2\x82\xac", false, false, {}},      // euro sign: not in the PC's set
        {"\xf0\x9f\x98\x80", false, false, {}},  // an emoji
        // Ctrl+letter is a control code; with Alt as well (AltGr) it types the character.
        {"c", true, false, {3}},
        {"Z", true, false, {26}},
        {"1", true, false, {}},
        {"@", true, true, {'@'}},
        // Names of keys that give nothing, and what is no single character.
        {"Shift", false, false, {}},
        {"Dead", false, false, {}},
        {"Unidentified", false, false, {}},
        {"ab", false, false, {}},
        {"\xc3", false, false, {}},
        {"", false, false, {}},
    };
    plat::clear_keys();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key \"") + c.key + "\"" + (c.ctrl ? " ctrl" : "") +
                     (c.alt ? " alt" : ""));
        EXPECT_EQ(plat::web::key_down(c.key, c.ctrl, c.alt), !c.bytes.empty());
        EXPECT_EQ(drain(), c.bytes);
    }
}

}  // namespace
