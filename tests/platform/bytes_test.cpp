/*
 * Checks the byte writer and reader against each other and against fixed bytes. Values are read
 * back in the order they were written, as the bytes carry no types. Broken input goes to a fresh
 * reader per case, whose ok flag must fall and stay down.
 */
#include "platform/bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Bytes, IntegersAndCountsGoBackAsTheyCame) {
    std::string s;
    plat::ByteWriter w(s);
    w.u8(0xAB);
    w.i16(-2);
    w.u32(0x01020304);
    w.u64(0x1122334455667788);
    w.flag(true);
    for (uint32_t v : {0u, 127u, 128u, 300u, UINT32_MAX}) w.count(v);
    // Low byte first, so -2 is FE FF; 1 + 2 + 4 bytes make the seven compared.
    EXPECT_EQ(s.substr(0, 7), std::string("\xAB\xFE\xFF\x04\x03\x02\x01"));
    EXPECT_EQ(plat::count_size(127), 1u);
    // Seven bits go in each byte: 127 fits one, 128 needs two.
    EXPECT_EQ(plat::count_size(128), 2u);
    EXPECT_EQ(plat::count_size(UINT32_MAX), 5u);

    plat::ByteReader r(s);
    EXPECT_EQ(r.u8(), 0xAB);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.u32(), 0x01020304u);
    EXPECT_EQ(r.u64(), 0x1122334455667788u);
    EXPECT_TRUE(r.flag());
    for (uint32_t v : {0u, 127u, 128u, 300u, UINT32_MAX}) EXPECT_EQ(r.count(), v);
    EXPECT_TRUE(r.done());
}

TEST(Bytes, AFaultyReadClearsOkAndEveryReadAfterItGivesNothing) {
    struct Case {
        const char* what;
        std::string bytes;
        bool (*read)(plat::ByteReader&);
    };
    // In the 33-bit count, four bytes give 28 bits and 1F five more.
    const Case cases[] = {
        {"past the end", "", [](plat::ByteReader& r) { return r.u8() == 0; }},
        {"a flag of 2", "\x02", [](plat::ByteReader& r) { return !r.flag(); }},
        {"a count of 33 bits", "\xFF\xFF\xFF\xFF\x1F",
         [](plat::ByteReader& r) { return r.count() == 0; }},
        {"a count without its last byte", "\x80\x80",
         [](plat::ByteReader& r) { return r.count() == 0; }},
        {"more bytes than are left", "ab", [](plat::ByteReader& r) { return r.bytes(3).empty(); }},
    };
    for (const Case& c : cases) {
        plat::ByteReader r(c.bytes);
        EXPECT_TRUE(c.read(r)) << c.what;
        EXPECT_FALSE(r.ok) << c.what;
        // For "ab", 0 instead of 'a' shows that the fault sticks.
        EXPECT_EQ(r.u8(), 0) << c.what;
        EXPECT_FALSE(r.done()) << c.what;
    }
}

}  // namespace
