// The messages of network play: each encoder's bytes read back as the same message, every cut
// and every value beyond its limit is refused, the pass stream is merged into the recording's
// own runs, and the command lines of hosting and joining are read or refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/net/netplay.h"
#include "game/net/protocol.h"

namespace {

template <class M>
std::string bytes_of(const M& m) {
    std::string out;
    netp::encode(m, out);
    return out;
}

// Every message cut short, or with a byte more, is refused.
template <class M>
void refuses_cuts(const std::string& whole) {
    M m;
    ASSERT_TRUE(netp::parse(whole, m));
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(netp::parse(whole.substr(0, n), m)) << "cut to " << n;
    EXPECT_FALSE(netp::parse(whole + 'x', m));
}

TEST(NetProtocol, EveryMessageReadsBackAndRefusesItsCuts) {
    netp::Hello h{1, netp::PROGRAM_TXT, "1.0.0", "0123456789abcdef", "alice"};
    netp::Hello h2;
    ASSERT_TRUE(netp::parse(bytes_of(h), h2));
    EXPECT_EQ(h2.name, "alice");
    EXPECT_EQ(h2.rules, h.rules);
    EXPECT_EQ(h2.program, netp::PROGRAM_TXT);
    refuses_cuts<netp::Hello>(bytes_of(h));

    netp::Keys k{4711, "ip"}, k2;
    ASSERT_TRUE(netp::parse(bytes_of(k), k2));
    EXPECT_EQ(k2.pass, 4711u);
    EXPECT_EQ(k2.keys, "ip");
    refuses_cuts<netp::Keys>(bytes_of(k));

    netp::Ack a{123456}, a2;
    ASSERT_TRUE(netp::parse(bytes_of(a), a2));
    EXPECT_EQ(a2.pass, 123456u);
    refuses_cuts<netp::Ack>(bytes_of(a));

    netp::Start s;
    s.seat = 3;
    s.delay_ms = 60;
    s.delay_passes = 2;
    s.names[3] = "bob";
    s.start = std::string("COILREC\x1a", 8) + std::string(300, '\x01');
    netp::Start s2;
    ASSERT_TRUE(netp::parse(bytes_of(s), s2));
    EXPECT_EQ(s2.seat, 3);
    EXPECT_EQ(s2.names[3], "bob");
    EXPECT_EQ(s2.start, s.start);
    refuses_cuts<netp::Start>(bytes_of(s));

    // A pass with an extended key in it, and an empty pass of a few bytes.
    netp::Pass p{9, std::string("\0Hw", 3)}, p2;
    ASSERT_TRUE(netp::parse(bytes_of(p), p2));
    EXPECT_EQ(p2.keys, p.keys);
    EXPECT_LE(bytes_of(netp::Pass{1, ""}).size(), 8u);
    refuses_cuts<netp::Pass>(bytes_of(p));

    netp::End o;
    o.outcome.passes = 300;
    o.outcome.deathi[2] = 4;
    o.outcome.fragi[3] = -1;
    o.recording = 0xDEADBEEF;
    netp::End o2;
    ASSERT_TRUE(netp::parse(bytes_of(o), o2));
    EXPECT_EQ(o2.outcome, o.outcome);
    EXPECT_EQ(o2.recording, o.recording);
    refuses_cuts<netp::End>(bytes_of(o));

    // A reconnect token both ways.
    h.token = 0x0123456789abcdefULL;
    ASSERT_TRUE(netp::parse(bytes_of(h), h2));
    EXPECT_EQ(h2.token, h.token);
    netp::Welcome w{"host", 0xfedcba9876543210ULL, true}, w2;
    ASSERT_TRUE(netp::parse(bytes_of(w), w2));
    EXPECT_EQ(w2.token, w.token);
    EXPECT_TRUE(w2.watch);
    refuses_cuts<netp::Welcome>(bytes_of(w));

    // The join key's challenge and both answers: a proof, and none.
    const std::string challenge = "0123456789abcdef";
    netp::Challenge ch{challenge}, ch2;
    ASSERT_TRUE(netp::parse(bytes_of(ch), ch2));
    EXPECT_EQ(ch2.bytes, challenge);
    refuses_cuts<netp::Challenge>(bytes_of(ch));
    for (const std::string& proof : {netp::key_proof("pass-word", challenge), std::string()}) {
        netp::Answer an{proof}, an2{"x"};
        ASSERT_TRUE(netp::parse(bytes_of(an), an2));
        EXPECT_EQ(an2.proof, proof);
        refuses_cuts<netp::Answer>(bytes_of(an));
    }

    // A piece of the game so far: two empty passes and one of two keys.
    netp::Chunk c{3, std::string("\x04\x05"
                                 "ab")},
        c2;
    ASSERT_TRUE(netp::parse(bytes_of(c), c2));
    EXPECT_EQ(c2.stream, c.stream);
    EXPECT_EQ(c2.passes, 3u);
    refuses_cuts<netp::Chunk>(bytes_of(c));

    netp::Held held{77, 3}, held2;
    ASSERT_TRUE(netp::parse(bytes_of(held), held2));
    EXPECT_EQ(held2.pass, 77u);
    EXPECT_EQ(held2.player, 3);
    refuses_cuts<netp::Held>(bytes_of(held));

    netp::Lobby lobby, lobby2;
    lobby.host_seat = 3;
    lobby.you = 2;
    lobby.n = 2;
    lobby.entries[0] = {"ann", "web 10.0.0.7:40000", 4, 21, 0};
    lobby.entries[1] = {"bob", "127.0.0.1:5000", 0, 65535, 1000};
    ASSERT_TRUE(netp::parse(bytes_of(lobby), lobby2));
    EXPECT_EQ(bytes_of(lobby2), bytes_of(lobby));
    EXPECT_EQ(lobby2.entries[0].address, "web 10.0.0.7:40000");
    EXPECT_EQ(lobby2.entries[1].round_trip_ms, 65535);
    refuses_cuts<netp::Lobby>(bytes_of(lobby));

    // The checksums of both ways share their fields, not their kind.
    for (uint8_t kind : {netp::CHECK, netp::DISAGREE}) {
        std::string whole;
        netp::encode(netp::Check{40, 0x12345678}, whole, kind);
        netp::Check k3;
        ASSERT_TRUE(netp::parse(whole, k3, kind));
        EXPECT_EQ(k3.sum, 0x12345678u);
        EXPECT_FALSE(netp::parse(whole, k3, kind == netp::CHECK ? netp::DISAGREE : netp::CHECK));
        for (std::size_t n = 0; n < whole.size(); ++n)
            EXPECT_FALSE(netp::parse(whole.substr(0, n), k3, kind));
        EXPECT_FALSE(netp::parse(whole + 'x', k3, kind));
    }

    refuses_cuts<netp::Refuse>(bytes_of(netp::Refuse{1, 1, "1.0.0", "r", "no"}));
}

TEST(NetProtocol, ValuesBeyondTheirLimitsAreRefused) {
    netp::Hello h{1, netp::PROGRAM_GFX, "1.0.0", "r", "alice"};
    std::string b = bytes_of(h);
    const std::size_t token = 8;     // the reconnect token follows the name
    b[b.size() - token - 2] = '\t';  // a name of printable characters only
    EXPECT_FALSE(netp::parse(b, h));
    // A name of 13 characters, with its length as the encoder never writes it.
    std::string long_name = bytes_of(netp::Hello{1, 1, "v", "r", ""});
    long_name.resize(long_name.size() - token);
    long_name.back() = 13;
    long_name += std::string(13, 'n') + std::string(token, '\0');
    EXPECT_FALSE(netp::parse(long_name, h));
    // A welcome gives a token, never none.
    netp::Welcome w;
    EXPECT_FALSE(netp::parse(bytes_of(netp::Welcome{"host", 0}), w));
    // A piece must say how many passes it holds, and hold whole counts.
    netp::Chunk c;
    for (const netp::Chunk& wrong :
         {netp::Chunk{2, "\x04\x05"
                         "ab"},
          netp::Chunk{1, "\x05"
                         "a"},
          netp::Chunk{1, ""}, netp::Chunk{1, std::string(1, '\0')}, netp::Chunk{1, "\x82"}})
        EXPECT_FALSE(netp::parse(bytes_of(wrong), c)) << wrong.stream.size();
    netp::Held held;
    EXPECT_FALSE(netp::parse(bytes_of(netp::Held{5, 5}), held));  // players 0..4
    // A welcome's watch is 0 or 1; an answer is a whole proof or none.
    std::string watch = bytes_of(netp::Welcome{"host", 1, true});
    watch.back() = 2;
    EXPECT_FALSE(netp::parse(watch, w));
    netp::Answer an;
    EXPECT_FALSE(netp::parse(bytes_of(netp::Answer{std::string(netp::PROOF_SIZE - 1, 'p')}), an));

    const std::function<void(netp::Lobby&)> wrong_lobbies[] = {
        [](netp::Lobby& l) { l.host_seat = 5; },
        [](netp::Lobby& l) { l.you = 2; },  // beyond its one entry
        [](netp::Lobby& l) { l.entries[0].seat = 5; },
        [](netp::Lobby& l) { l.entries[0].loss_permille = 1001; },
        [](netp::Lobby& l) { l.entries[0].name = "a\tb"; },
    };
    for (const auto& change : wrong_lobbies) {
        netp::Lobby l;
        l.n = 1;
        l.you = 1;
        l.entries[0] = {"ann", "127.0.0.1:1", 1, 1, 1};
        change(l);
        EXPECT_FALSE(netp::parse(bytes_of(l), l));
    }
    // More entries than a host lists.
    std::string seventeen = bytes_of(netp::Lobby{});
    seventeen[3] = static_cast<char>(netp::MAX_LOBBY + 1);
    for (std::size_t i = 0; i <= netp::MAX_LOBBY; ++i)
        seventeen += std::string("\1a\0\0\0\0\0\0", 8);
    netp::Lobby l17;
    EXPECT_FALSE(netp::parse(seventeen, l17));

    netp::Keys k;
    const std::string five = std::string("\x02\x01\0\0\0\x05", 6) + "abcde";
    const std::string none = std::string("\x02\x01\0\0\0\0", 6);
    EXPECT_FALSE(netp::parse(five, k));
    EXPECT_FALSE(netp::parse(none, k));

    netp::Start s;
    s.seat = 5;
    EXPECT_FALSE(netp::parse(bytes_of(s), s));
    s.seat = 1;
    s.delay_ms = netp::MAX_DELAY_MS + 1;
    EXPECT_FALSE(netp::parse(bytes_of(s), s));

    netp::Pass p;
    EXPECT_FALSE(netp::parse(bytes_of(netp::Pass{0, ""}), p));  // passes count from 1
    // A message of one kind is not read as another.
    EXPECT_FALSE(netp::parse(bytes_of(netp::Keys{1, "a"}), p));
    EXPECT_FALSE(netp::parse(std::string(), p));
}

TEST(NetProtocol, PassesMergeIntoTheRecordingsRuns) {
    std::string per_pass;
    for (const char* keys : {"", "", "w", "", "ab", "", "", ""})
        passes::append_pass(per_pass, keys);
    // Two empty passes (count 4), one key (3 'w'), one empty (2), two keys (5 'a' 'b'),
    // three empty (6).
    EXPECT_EQ(passes::merge_runs(per_pass), std::string("\x04\x03w\x02\x05"
                                                        "ab\x06"));
    EXPECT_EQ(passes::merge_runs(""), "");
}

TEST(NetProtocol, AStreamIsCutIntoPiecesBetweenItsCounts) {
    // Passes: a run of 3 empty ones, "ab", "c", a run of 2; cut into pieces of at most 4 bytes.
    const std::string stream("\x06\x05"
                             "ab\x03"
                             "c\x04");
    std::size_t at = 0;
    uint32_t passes = 0;
    std::string whole;
    std::vector<std::size_t> ends;
    while (at < stream.size()) {
        const std::size_t end = passes::cut(stream, at, 4, passes);
        ASSERT_GT(end, at);
        ASSERT_LE(end - at, 4u);
        whole += stream.substr(at, end - at);
        ends.push_back(end);
        at = end;
    }
    EXPECT_EQ(whole, stream);
    EXPECT_EQ(passes, 7u);
    EXPECT_EQ(ends, (std::vector<std::size_t>{4, 7}));
    // A piece too small for the next count takes nothing.
    uint32_t none = 0;
    EXPECT_EQ(passes::cut(stream, 1, 2, none), 1u);
    EXPECT_EQ(none, 0u);
    std::string run;
    passes::append_empty(run, 300);
    EXPECT_EQ(passes::merge_runs(run), run);
}

TEST(NetProtocol, NamesKeepPrintableCharactersUpToTwelve) {
    EXPECT_EQ(netp::clean_name("al\tice\x7f"), "alice");
    EXPECT_EQ(netp::clean_name("abcdefghijklmnop"), "abcdefghijkl");
}

TEST(NetOptions, CommandLinesOfHostingAndJoining) {
    struct Case {
        std::vector<const char*> args;
        bool host;
        const char* address;
        uint16_t port, delay;
        const char* name;
    };
    const Case good[] = {
        {{"--host"}, true, "", netp::DEFAULT_PORT, netp::DEFAULT_DELAY_MS, ""},
        {{"--host", "9000"}, true, "", 9000, netp::DEFAULT_DELAY_MS, ""},
        {{"--host", "127.0.0.1:9000", "--delay", "0"}, true, "127.0.0.1", 9000, 0, ""},
        {{"--host", "--delay", "120", "--name", "h"}, true, "", netp::DEFAULT_PORT, 120, "h"},
        {{"--join", "10.0.0.2"}, false, "10.0.0.2", netp::DEFAULT_PORT, 0, ""},
        {{"--join", "127.0.0.1:7000", "--name", "bob"}, false, "127.0.0.1", 7000, 0, "bob"},
        // No address: the host is looked for on the local network, at the port given.
        {{"--join"}, false, "", netp::DEFAULT_PORT, 0, ""},
        {{"--join", ":7000", "--name", "bob"}, false, "", 7000, 0, "bob"},
    };
    // Each wrong command line names its argument and what is wrong with it.
    const struct {
        std::vector<const char*> args;
        const char* why;
    } bad[] = {
        {{"--join", ":"}, ":: the port is a number from 1 to 65535"},
        {{"--host", "0"}, "0: the port is a number from 1 to 65535"},
        {{"--host", "70000"}, "70000: the port is a number from 1 to 65535"},
        {{"--join", "h:x1"}, "h:x1: the port is a number from 1 to 65535"},
        {{"--host", "--delay"}, "--delay needs a value"},
        {{"--host", "--delay", "1001"}, "--delay 1001: the input delay is 0 to 1000 ms"},
        {{"--host", "--delay", "-5"}, "--delay -5: the input delay is 0 to 1000 ms"},
        {{"--join", "h", "--delay", "5"}, "--delay: only the host sets the input delay"},
        {{"--join", "h", "--watch"}, "--watch: not an option of --join"},
        {{"--host", "--frobnicate", "1"}, "--frobnicate: not an option of --host"},
        {{"--join", "::1"}, "::1: only IPv4 addresses are spoken (as 192.168.1.20)"},
        {{"--join", "[fe80::1]:7000"},
         "[fe80::1]:7000: only IPv4 addresses are spoken (as 192.168.1.20)"},
    };
    auto argv_of = [](const std::vector<const char*>& args) {
        std::vector<char*> argv{const_cast<char*>("coiltxt")};
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        return argv;
    };
    for (const Case& c : good) {
        std::vector<char*> argv = argv_of(c.args);
        const std::string line = c.args[0] + std::string(" ...") + c.args.back();
        netplay::Options o;
        ASSERT_TRUE(netplay::parse_options(static_cast<int>(argv.size()), argv.data(), o)) << line;
        EXPECT_EQ(o.host, c.host) << line;
        EXPECT_EQ(o.address, c.address) << line;
        EXPECT_EQ(o.port, c.port) << line;
        if (c.host) {
            EXPECT_EQ(o.delay_ms, c.delay) << line;
        }
        EXPECT_EQ(o.name, c.name) << line;
    }
    for (const auto& b : bad) {
        std::vector<char*> argv = argv_of(b.args);
        netplay::Options o;
        try {
            netplay::parse_options(static_cast<int>(argv.size()), argv.data(), o);
            ADD_FAILURE() << b.why << ": taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), b.why);
        }
    }
    // A host that only watches, and a name that had to be cut, which the player is told of.
    {
        std::vector<char*> argv = argv_of({"--host", "--watch", "--name", "abcdefghijklmnop"});
        netplay::Options o;
        ASSERT_TRUE(netplay::parse_options(static_cast<int>(argv.size()), argv.data(), o));
        EXPECT_TRUE(o.watch);
        EXPECT_EQ(o.name, "abcdefghijkl");
        EXPECT_EQ(o.name_note,
                  "the name \"abcdefghijklmnop\" is \"abcdefghijkl\" here (12 printable "
                  "characters at most)");
        std::vector<char*> plain = argv_of({"--join", "h", "--name", "bob"});
        ASSERT_TRUE(netplay::parse_options(static_cast<int>(plain.size()), plain.data(), o));
        EXPECT_FALSE(o.watch);
        EXPECT_EQ(o.name_note, "");
    }
    std::vector<char*> replay{const_cast<char*>("coiltxt"), const_cast<char*>("--replay"),
                              const_cast<char*>("x.rec")};
    netplay::Options o;
    EXPECT_FALSE(netplay::parse_options(3, replay.data(), o));
}

}  // namespace
