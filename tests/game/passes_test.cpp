/*
 * Checks how a pass stream is counted and cut. An even count stands for half as many empty passes,
 * an odd one for a single pass whose (count - 1) / 2 key bytes follow. Larger counts go on in
 * further bytes, the low seven bits first.
 */
#include "game/passes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Passes, AStreamCountsItsPassesOrIsRefusedWhole) {
    struct Case {
        const char* what;
        std::string stream;
        bool ok;
        uint32_t passes;
    };
    // 8193 = 2 * 4096 + 1 is "\x81\x40"; 8195 one key byte more than a pass may hold.
    const Case cases[] = {
        {"empty", "", true, 0},
        {"runs and keys",
         std::string("\x06\x03w\x05"
                     "ab\x02"),
         true, 6},
        {"a run of 2^31 - 1 passes twice", "\xFE\xFF\xFF\xFF\x0F\xFE\xFF\xFF\xFF\x0F", true,
         UINT32_MAX - 1},
        {"more than 32 bits of passes", "\xFE\xFF\xFF\xFF\x0F\xFE\xFF\xFF\xFF\x0F\x04", false, 0},
        {"a count of 0", std::string("\x02\x00", 2), false, 0},
        {"a pass of no keys written as keys", "\x01", false, 0},
        {"keys cut short",
         "\x05"
         "a",
         false, 0},
        {"a count cut short", "\x02\x80", false, 0},
        {"the most keys a pass holds", "\x81\x40" + std::string(4096, 'k'), true, 1},
        {"one key more", "\x83\x40" + std::string(4097, 'k'), false, 0},
    };
    for (const Case& c : cases) {
        uint32_t n = 0;
        EXPECT_EQ(passes::count(c.stream, n), c.ok) << c.what;
        // A refused stream reports 0 even when good passes come first, as the one empty pass
        // before the count of 0.
        EXPECT_EQ(n, c.passes) << c.what;
    }
}

TEST(Passes, TheFirstPassesOfAStreamCutARunWhereTheyEnd) {
    // A run of 3 empty passes, "ab", a run of 2.
    const std::string stream("\x06\x05"
                             "ab\x04");
    EXPECT_EQ(passes::first(stream, 0), "");
    // Two of the three empty passes are kept, so the count 6 becomes 4.
    EXPECT_EQ(passes::first(stream, 2), "\x04");
    EXPECT_EQ(passes::first(stream, 4), "\x06\x05"
                                        "ab");
    EXPECT_EQ(passes::first(stream, 5), "\x06\x05"
                                        "ab\x02");
    // The stream holds six passes, so asking for nine gives all of it.
    EXPECT_EQ(passes::first(stream, 9), stream);
}

}  // namespace
