// The character set of the terminal back end: CP437 to Unicode and back.
#include <gtest/gtest.h>

#include "platform/cp437.h"

using plat::cp437_to_unicode;
using plat::unicode_to_cp437;

TEST(Cp437, EveryCodeComesBackFromItsUnicodeCharacter) {
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(c))), c) << c;
}

TEST(Cp437, TheGameCharactersHaveTheirShapes) {
    const struct {
        uint8_t code;
        char32_t u;
    } cases[] = {
        {219, U'\u2588'}, {177, U'\u2592'}, {218, U'\u250C'}, {191, U'\u2510'},
        {192, U'\u2514'}, {217, U'\u2518'}, {196, U'\u2500'}, {179, U'\u2502'},
        {1, U'\u263A'},   {27, U'\u2190'},  {127, U'\u2302'}, {130, U'\u00E9'},
        {225, U'\u00DF'}, {255, U'\u00A0'}, {'A', U'A'},      {'~', U'~'},
    };
    for (const auto& k : cases) EXPECT_EQ(cp437_to_unicode(k.code), k.u) << int(k.code);
}

TEST(Cp437, TypedCharactersMapBack) {
    EXPECT_EQ(unicode_to_cp437(U'\r'), 13);
    EXPECT_EQ(unicode_to_cp437(U'\x1b'), 27);
    EXPECT_EQ(unicode_to_cp437(U'\u00FC'), 129);  // u with diaeresis
    EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);   // the euro sign is not in the PC set
}
