// The join key: its hash and proof against published vectors, the words a host and a joiner may
// give and the words a host makes, the link's spelling of a word, and the command lines with
// a key, with what is wrong with the ones refused.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/net/joinkey.h"
#include "game/net/options.h"

namespace {

// Two digits per byte, the high half first: 0xba gives b, then a. The loop variable is unsigned
// because a negative char would index before the start of digits.
std::string hex(const std::string& b) {
    const char* const digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) out += std::string{digits[c >> 4], digits[c & 15]};
    return out;
}

// SHA-256 padding takes at least nine bytes, a marker and an eight-byte length. So 55 + 9 = 64
// fills one block exactly, 56 needs a second, and 119 + 9 = 128 fills two.
TEST(NetKey, HashesMatchTheirPublishedVectors) {
    // One block, the padding just fitting, spilling into a second block, and many blocks.
    const std::pair<std::string, const char*> hashes[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [data, want] : hashes) EXPECT_EQ(hex(netp::sha256(data)), want) << data.size();
    // RFC 4231: a short key, a key shorter than the data, a key longer than a block.
    EXPECT_EQ(hex(netp::hmac_sha256(std::string(20, '\x0b'), "Hi There")),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(hex(netp::hmac_sha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(hex(netp::hmac_sha256(std::string(131, '\xaa'),
                                    "Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    // The proof as both sides of the protocol compute it.
    std::string challenge;
    // The challenge is the bytes 0 to 15. Appending them one by one keeps the leading zero byte,
    // which would end a plain string literal.
    for (char c = 0; c < 16; ++c) challenge += c;
    EXPECT_EQ(hex(netp::key_proof("word-of-mine", challenge)),
              "46c135f4146361958bd0d7cceacd7579c0ac76cf4ec840e10ed7288431b1c1e9");
}

// The same word and challenge must give the same proof each time, since that is how one side can
// check what the other sent; a change in either must change it.
TEST(NetKey, ProofsDifferByWordAndChallengeAndCompareWhole) {
    const std::string c1(16, '1'), c2(16, '2');
    const std::string p = netp::key_proof("word-of-mine", c1);
    EXPECT_EQ(p.size(), netp::PROOF_SIZE);
    EXPECT_TRUE(netp::same_bytes(p, netp::key_proof("word-of-mine", c1)));
    EXPECT_FALSE(netp::same_bytes(p, netp::key_proof("word-of-mind", c1)));
    EXPECT_FALSE(netp::same_bytes(p, netp::key_proof("word-of-mine", c2)));
    // No proof, a part of it, or one byte changed at its end is not the proof.
    EXPECT_FALSE(netp::same_bytes(p, ""));
    // These are the first 31 of 32 bytes, all equal: a comparison that stopped at the shorter
    // length would take them.
    EXPECT_FALSE(netp::same_bytes(p, p.substr(0, 31)));
    std::string last = p;
    // Flipping a bit changes the byte whatever it was, where a fixed value might happen to equal
    // it.
    last.back() = static_cast<char>(last.back() ^ 1);
    EXPECT_FALSE(netp::same_bytes(p, last));
}

TEST(NetKey, WordsMadeAndGiven) {
    std::set<std::string> made;
    for (int i = 0; i < 50; ++i) {
        const std::string k = netp::new_key();
        ASSERT_EQ(k.size(), 19u);
        // A word the host makes must pass the same rules as one typed by hand.
        EXPECT_EQ(netp::key_problem(k), "") << k;
        // Characters that are easily mistaken for one another when read aloud or copied stay out.
        EXPECT_EQ(k.find_first_of("01ilo"), std::string::npos) << k;
        // A made word goes into a link unchanged, with nothing to escape.
        EXPECT_EQ(netp::link_word(k), k) << k;
        made.insert(k);
    }
    // The set drops duplicates, so a size of 50 means that no word came twice.
    EXPECT_EQ(made.size(), 50u);

    // Lengths 8 and 64 are the ends of the range, 7 and 65 lie just outside. The words with a bad
    // character are long enough, so their length cannot be the reason for the refusal.
    const std::pair<std::string, const char*> words[] = {
        {"12345678", ""},
        {std::string(64, '~'), ""},
        {"1234567", "at least 8"},
        {std::string(65, 'a'), "at most 64"},
        {"two words", "printable ASCII without blanks"},
        {"tab\there!", "printable ASCII without blanks"},
        {"caf\xc3\xa9-au-lait", "printable ASCII without blanks"},
        {"-starts-so", "does not start with -"},
    };
    // An empty answer means the word is fine. Otherwise only the telling part of the message is
    // looked for, so the rest of its wording may change.
    for (const auto& [w, why] : words) {
        const std::string got = netp::key_problem(w);
        if (*why == '\0') EXPECT_EQ(got, "") << w;
        else EXPECT_NE(got.find(why), std::string::npos) << w << ": " << got;
    }
    // A blank becomes %20 and not a plus sign, and the characters that divide a link into parts
    // are escaped, or the word would be cut short at the first of them.
    EXPECT_EQ(netp::link_word("a b#c%d&e=f/g?h"), "a%20b%23c%25d%26e%3Df%2Fg%3Fh");
}

// The result holds the caller's pointers, not copies, so the strings must outlive it. No null
// pointer closes the list, so a reader has to go by the count.
std::vector<char*> argv_of(const std::vector<const char*>& args) {
    std::vector<char*> argv{const_cast<char*>("coilgfx")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    return argv;
}

// The word after --key may be left out by a host, which then makes one, but not by a joiner. An
// argument that starts with - is read as the next option: in --key --delay 20 no word is given.
// This is why a key word may not start with -.
TEST(NetKey, CommandLinesWithAKey) {
    struct Case {
        std::vector<const char*> args;
        const char* key;
        bool make, watch;
    };
    const Case good[] = {
        {{"--host", "--key"}, "", true, false},
        {{"--host", "--key", "--delay", "20"}, "", true, false},
        {{"--host", "9000", "--key", "open-sesame", "--keyless", "watch"},
         "open-sesame",
         false,
         true},
        {{"--host", "--keyless", "refuse", "--key"}, "", true, false},
        {{"--join", "h:9000", "--key", "open-sesame", "--name", "bob"},
         "open-sesame",
         false,
         false},
    };
    for (const Case& c : good) {
        std::vector<char*> argv = argv_of(c.args);
        // Fresh options for each line, so that nothing set by the case before can pass for this
        // one's result.
        netplay::Options o;
        const std::string line = c.args[0] + std::string(" ... ") + c.args.back();
        ASSERT_TRUE(netplay::parse_options(static_cast<int>(argv.size()), argv.data(), o)) << line;
        EXPECT_EQ(o.key, c.key) << line;
        EXPECT_EQ(o.make_key, c.make) << line;
        EXPECT_EQ(o.keyless_watch, c.watch) << line;
    }
    // Each refusal names the argument and what is wrong with it.
    const std::pair<std::vector<const char*>, const char*> bad[] = {
        {{"--join", "h", "--key"}, "--key: a joiner gives the host's key word"},
        {{"--join", "h", "--key", "--name", "x"}, "--key: a joiner gives the host's key word"},
        {{"--host", "--key", "short"}, "--key: a key word has at least 8 characters"},
        {{"--host", "--key", "--keyless"}, "--keyless needs a value"},
        {{"--host", "--key", "--keyless", "maybe"}, "--keyless: watch or refuse, not maybe"},
        {{"--host", "--keyless", "watch"}, "--keyless: a host without --key lets everyone play"},
        {{"--join", "h", "--keyless", "watch"}, "--keyless: not an option of --join"},
    };
    for (const auto& [args, why] : bad) {
        std::vector<char*> argv = argv_of(args);
        netplay::Options o;
        try {
            netplay::parse_options(static_cast<int>(argv.size()), argv.data(), o);
            // Reached only when the line was accepted; the failure is noted and the remaining
            // lines are still tried.
            ADD_FAILURE() << "taken: " << args.back();
        } catch (const std::invalid_argument& e) {
            // The whole text is compared here, so a change to a message in the parser needs the
            // same change in the table.
            EXPECT_STREQ(e.what(), why);
        }
    }
}

}  // namespace
