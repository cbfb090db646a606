// The client's side of a session on the fake transport: the test plays the host ahead of time
// (a client's loops return only when it ends), from what a host of the same build sent one of
// its clients; the client's last words and exit status, its recording and what it told the
// host.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "game/hooks.h"
#include "game/net/agree.h"
#include "game/net/note.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/fake/fake.h"
#include "tests/net/session.h"
#include "tests/support/tempdir.h"

namespace {

using namespace session;

// What the host sent, at the clock's time since its game's start.
struct Sent {
    uint64_t at = 0;
    std::string bytes;
};

// How the client ended.
struct Ending {
    int status = -1;
    std::string words;
};

constexpr uint64_t GAME_AT = 1000;  // the host's START comes then
constexpr uint64_t TOKEN = 0x4d;

class Client : public HostGame {
protected:
    void TearDown() override {
        plat::fake::uninstall();
        HostGame::TearDown();
    }
    // A host's game of `n` passes and the few its Esc takes, with one client, seated: what that
    // client got, and the host's recording file.
    std::vector<Sent> host_game(int n) {
        std::vector<Sent> sent;
        listen(60, 4, 2);
        const int c = join("bob");
        start_game();
        const uint64_t t0 = plat::ticks_ms();
        std::size_t seen = 0;
        auto take = [&] {
            for (const std::vector<std::string>& all = got(c); seen < all.size(); ++seen)
                if (netp::kind_of(all[seen]) != netp::WELCOME)
                    sent.push_back({plat::ticks_ms() - t0, all[seen]});
        };
        for (int i = 0; i < n; ++i) {
            take();
            // The client keeps up.
            if (i % 10 == 0) fake::client_sends(c, bytes(netp::Ack{rec::pass_number()}));
            pass(i % 7 == 3 ? "t" : "");
        }
        // The host's player ends it with Esc, which waits for the input delay too.
        pass("\x1b");
        for (int i = 0; i < 100 && !headless::ended(); ++i) pass();
        EXPECT_TRUE(headless::ended());
        end_game();
        take();
        host_file = rec::encode(rec::so_far());
        host_passes = rec::pass_number();
        headless::finish();
        return sent;
    }
    // The host's part: it accepts, welcomes the client with TOKEN, and plays.
    static void host_plays(const std::vector<Sent>& sent, uint32_t end_reason) {
        fake::host_accepts(10);
        fake::host_sends(bytes(netp::Welcome{"hoster", TOKEN}), 500);
        uint64_t last = GAME_AT;
        for (const Sent& s : sent) fake::host_sends(s.bytes, last = GAME_AT + s.at);
        fake::host_ends(end_reason, last + 2000);
    }
    // The program as `coilgfx --join 127.0.0.1:7400 --name bob` until it ends; before, set_up
    // plays the host's part on the fresh fake transport.
    Ending join_host(const std::function<void()>& set_up) {
        setup.next_game = false;
        headless::prepare(setup);
        fake::reset();
        plat::fake::install();
        // Time goes on while the client waits, up to a key of no one's long after the test.
        plat::fake::keys_at(3600000, "z");
        set_up();
        char prog[] = "coilgfx", join[] = "--join", where[] = "127.0.0.1:7400", name[] = "--name",
             who[] = "bob";
        char* argv[] = {prog, join, where, name, who};
        Ending e;
        try {
            if (net_hooks.arguments(5, argv)) net_hooks.run();
            ADD_FAILURE() << "the client came back";
        } catch (const plat::Failure& f) {
            e.status = f.code;
            e.words = f.what();
        }
        return e;
    }
    std::vector<netp::Kind> host_got_kinds() {
        std::vector<netp::Kind> k;
        for (const std::string& m : fake::take_received(0))
            k.push_back(static_cast<netp::Kind>(netp::kind_of(m)));
        return k;
    }
    std::string host_file;
    uint32_t host_passes = 0;
};

TEST_F(Client, PlaysTheHostsGameAndKeepsTheSameRecording) {
    const std::vector<Sent> sent = host_game(200);
    struct Case {
        const char* what;
        fake::Faults faults;
    } cases[] = {
        {"a quiet link", {}},
        // The END may come right behind the last passes, before the buffer has its few.
        {"a link with jitter", {30, 400, 7}},
        {"a slow link", {900, 50, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("net.token");
        const Ending e = join_host([&] {
            fake::set_faults(c.faults);
            host_plays(sent, netp::R_HOST_ENDED);
        });
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.words, "the host has ended the game");
        EXPECT_EQ(TempDir::read(rec::LAST_FILE), host_file);
        EXPECT_EQ(TempDir::read("net.token"), "127.0.0.1:7400 000000000000004d\n");
        const std::vector<std::string> told = fake::take_received(0);
        ASSERT_FALSE(told.empty());
        netp::Hello h;
        ASSERT_TRUE(netp::parse(told[0], h));
        EXPECT_EQ(h.name, "bob");
        EXPECT_EQ(h.token, 0u);
        int acks = 0;
        for (const std::string& m : told) acks += netp::kind_of(m) == netp::ACK;
        EXPECT_GT(acks, 10) << "one a second";
    }
}

TEST_F(Client, AGameThatWentDifferentlyEndsWithStatusOne) {
    const std::vector<Sent> sent = host_game(200);
    struct Case {
        const char* what;
        uint8_t kind;  // the message changed
        std::string words;
    } cases[] = {
        {"a checksum", netp::CHECK,
         "the game of bob (player 4) went differently from the host's at pass 10; the recording "
         "so far is in disagree.rec"},
        {"the recording's", netp::END,
         "the game of bob (player 4) went differently from the host's at pass " +
             std::to_string(host_passes) + "; the recording so far is in disagree.rec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Sent> changed = sent;
        for (Sent& s : changed) {
            if (netp::kind_of(s.bytes) != c.kind) continue;
            if (c.kind == netp::CHECK) {
                netp::Check k;
                ASSERT_TRUE(netp::parse(s.bytes, k, netp::CHECK));
                s.bytes = bytes(netp::Check{k.pass, k.sum ^ 1}, netp::CHECK);
            } else {
                netp::End k;
                ASSERT_TRUE(netp::parse(s.bytes, k));
                ++k.recording;
                s.bytes = bytes(k);
            }
        }
        const Ending e = join_host([&] { host_plays(changed, netp::R_HOST_ENDED); });
        EXPECT_EQ(e.status, 1);
        EXPECT_NE(e.words.find(c.words), std::string::npos) << e.words;
        EXPECT_FALSE(TempDir::read(agree::DISAGREE_FILE).empty());
        bool told = false;
        for (const std::string& m : fake::take_received(0)) {
            netp::Check d;
            told = told || netp::parse(m, d, netp::DISAGREE);
        }
        EXPECT_TRUE(told) << "the host is told";
    }
}

// A host that goes quiet for 2 s after its 100th pass: the client counts the time beside the
// scores, and takes the note away when passes come again.
TEST_F(Client, CountsTheTimeTheHostHasBeenQuiet) {
    const std::vector<Sent> sent = host_game(200);
    std::size_t cut = 0;
    for (int passes = 0; cut < sent.size() && passes < 100; ++cut)
        passes += netp::kind_of(sent[cut].bytes) == netp::PASS;
    struct Case {
        const char* what;
        bool resumes;
        int status;
    } cases[] = {{"passes come again", true, 0}, {"the host goes", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Sent> quiet(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(cut));
        if (c.resumes)
            for (std::size_t i = cut; i < sent.size(); ++i)
                quiet.push_back({sent[i].at + 2000, sent[i].bytes});
        const Ending e =
            join_host([&] { host_plays(quiet, c.resumes ? netp::R_HOST_ENDED : netp::R_NONE); });
        EXPECT_EQ(e.status, c.status) << e.words;
        const std::string& note = netplay::note.trouble;
        if (c.resumes) {
            EXPECT_EQ(note, "");
            EXPECT_EQ(TempDir::read(rec::LAST_FILE), host_file);
            continue;
        }
        // It ends 2 s after the last pass came, the count a tenth of a second behind at most.
        const std::string prefix = "waiting for host ";
        ASSERT_EQ(note.substr(0, prefix.size()), prefix);
        const double s = std::stod(note.substr(prefix.size()));
        EXPECT_GE(s, 1.8);
        EXPECT_LE(s, 2.0);
    }
}

// Every way the host may end the connection, and what the client says of it.
TEST_F(Client, SaysWhyTheHostLetItGo) {
    // A host of a newer protocol and of the other program.
    const uint32_t newer = netp::PROTOCOL_VERSION + 1u;
    const uint32_t txt3 = (newer << 8 | netp::PROGRAM_TXT) << 8 | netp::R_REFUSED;
    struct Case {
        const char* what;
        std::function<void()> host;
        int status;
        std::string words;
    } cases[] = {
        {"a REFUSE",
         [] {
             fake::host_accepts(10);
             netp::Refuse r;
             r.program = netp::PROGRAM_GFX;
             r.reason = "the host runs coilgfx 9 (protocol 2, rules x)";
             fake::host_sends(bytes(r), 20);
             fake::host_ends(netp::R_REFUSED, 30);
         },
         1, "the host refused to play: the host runs coilgfx 9 (protocol 2, rules x)"},
        {"the connect data", [=] { fake::host_ends(txt3, 10); }, 1,
         "the host refused to play: the host runs coiltxt (protocol " + std::to_string(newer) +
             "), this client coilgfx (protocol " + std::to_string(netp::PROTOCOL_VERSION) + ")"},
        {"too often", [] { fake::host_ends(netp::R_TOO_OFTEN, 10); }, 1,
         "the host refused to play: too many connections from this address in a minute"},
        {"behind", [] { host_plays({}, netp::R_BEHIND); }, 1,
         "the host refused to play: this client fell more than 10 s behind the game"},
        {"late", [] { host_plays({}, netp::R_LATE); }, 1,
         "the host let this client go: it did not catch up with the game in time"},
        {"replaced", [] { host_plays({}, netp::R_REPLACED); }, 1,
         "this player has joined the host again from elsewhere"},
        {"the host's end", [] { host_plays({}, netp::R_HOST_ENDED); }, 0,
         "the host has ended the game"},
        {"no reason", [] { host_plays({}, netp::R_NONE); }, 1, "the host has gone"},
        {"a message of no kind",
         [] {
             host_plays({{10, "\x7f"}}, netp::R_HOST_ENDED);
         },
         1, "the host sent a message this client cannot take"},
        {"no answer", [] { fake::host_accepts(10); }, 1, "no answer from 127.0.0.1:7400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ending e = join_host(c.host);
        EXPECT_EQ(e.status, c.status);
        if (c.status == 0) EXPECT_EQ(e.words, c.words);
        else EXPECT_EQ(e.words, "error 1: " + c.words);
    }
}

}  // namespace
