// The host's side of a session on the fake transport: its handshakes and their refusals, the
// limits on connections, seats and reconnect tokens, as its clients see them.
#include <gtest/gtest.h>

#include <functional>

#include "game/net/host.h"
#include "game/pads.h"
#include "game/record.h"
#include "game/state.h"
#include "netbuild.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/pads.h"
#include "tests/net/session.h"
#include "version.h"

namespace {

using namespace session;
using fake::Ended;
constexpr uint32_t GFX = netp::connect_data(netp::PROGRAM_GFX);

class Host : public HostGame {};

const std::string HOST_BUILD = std::string("coilgfx ") + COIL_VERSION + " (protocol " +
                               std::to_string(netp::PROTOCOL_VERSION) + ", rules " + COIL_RULES +
                               ")";

TEST_F(Host, AClientIsWelcomedSeatedAndSentEveryPassAndTheEnd) {
    listen();
    const int c = join("ann");
    ASSERT_EQ(got_of<netp::Welcome>(c, netp::WELCOME).size(), 1u);
    EXPECT_EQ(got_of<netp::Welcome>(c, netp::WELCOME)[0].host_name, "hoster");
    start_game();
    passes(30);
    end_game();
    const auto starts = got_of<netp::Start>(c, netp::START);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].seat, 4);
    EXPECT_EQ(starts[0].names[4], "ann");
    EXPECT_EQ(got_of<netp::Pass>(c, netp::PASS).size(), 30u);
    const auto ends = got_of<netp::End>(c, netp::END);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].outcome.passes, 30u);
    const std::string file = rec::encode(rec::so_far());
    EXPECT_EQ(ends[0].recording, netp::fnv(file.data(), file.size()));
}

// A client of another build is told what the host runs, in a REFUSE, and let go; one whose
// connect data differs is let go at once with the host's protocol and program in the reason.
TEST_F(Host, AClientOfAnotherBuildIsRefusedAndToldTheHostsBuild) {
    listen();
    struct Case {
        const char* what;
        std::function<void(netp::Hello&)> change;
        std::string theirs;
    };
    const std::string v = COIL_VERSION, r = COIL_RULES, pv = std::to_string(netp::PROTOCOL_VERSION);
    const Case cases[] = {
        {"rules", [](netp::Hello& h) { h.rules = "0123456789abcdef"; },
         "coilgfx " + v + " (protocol " + pv + ", rules 0123456789abcdef)"},
        {"program", [](netp::Hello& h) { h.program = netp::PROGRAM_TXT; },
         "coiltxt " + v + " (protocol " + pv + ", rules " + r + ")"},
        {"version", [](netp::Hello& h) { h.version = "0.9.1"; },
         "coilgfx 0.9.1 (protocol " + pv + ", rules " + r + ")"},
        {"protocol", [](netp::Hello& h) { h.protocol = 1; },
         "coilgfx " + v + " (protocol 1, rules " + r + ")"},
    };
    int port = 6000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int peer = connect("127.0.0.1:" + std::to_string(++port), GFX);
        netp::Hello h = hello("bob");
        c.change(h);
        fake::client_sends(peer, bytes(h));
        service();
        const auto refusals = got_of<netp::Refuse>(peer, netp::REFUSE);
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].program, netp::PROGRAM_GFX);
        EXPECT_EQ(refusals[0].protocol, netp::PROTOCOL_VERSION);
        EXPECT_EQ(refusals[0].version, COIL_VERSION);
        EXPECT_EQ(refusals[0].rules, COIL_RULES);
        EXPECT_EQ(refusals[0].reason, "the host runs " + HOST_BUILD + ", this client " + c.theirs);
        EXPECT_TRUE(got_of<netp::Welcome>(peer, netp::WELCOME).empty());
        EXPECT_EQ(fake::ended(peer).how, Ended::after_sent);
        EXPECT_EQ(fake::ended(peer).reason, netp::R_REFUSED);
    }
    const int txt = connect("127.0.0.1:7000", netp::connect_data(netp::PROGRAM_TXT));
    service();
    EXPECT_TRUE(got(txt).empty());
    EXPECT_EQ(fake::ended(txt).reason, GFX << 8 | netp::R_REFUSED);
}

TEST_F(Host, OtherRefusalsOfTheHandshake) {
    listen();
    // A first message that is no HELLO.
    const int garbage = connect("10.0.0.1:1", GFX);
    fake::client_sends(garbage, "\x01garbage");
    service();
    EXPECT_TRUE(got(garbage).empty());
    EXPECT_EQ(fake::ended(garbage).reason, netp::R_REFUSED);
    // A greeted client that sends what only a host sends.
    const int greeted = join("eve", 0, "10.0.1.1:1");
    fake::client_sends(greeted, bytes(netp::Welcome{"eve", 5}));
    service();
    EXPECT_EQ(fake::ended(greeted).reason, netp::R_REFUSED);
    // Sixteen connections, and one more.
    for (int i = 0; i < netplay::MAX_CONNECTIONS; ++i)
        join("p", 0, "10.0.2." + std::to_string(i) + ":1");
    const int extra = join("late", 0, "10.0.3.1:1");
    const auto refusals = got_of<netp::Refuse>(extra, netp::REFUSE);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].reason, "the host has 16 connections already");
    EXPECT_EQ(fake::ended(extra).reason, netp::R_REFUSED);
}

TEST_F(Host, AHandshakeUnfinishedAfterThreeSecondsIsDropped) {
    listen();
    const int silent = connect("127.0.0.1:1", GFX);
    const int greeted = join("ann", 0, "127.0.0.1:2");
    plat::advance_fake_clock(netplay::HANDSHAKE_MS);
    service();
    EXPECT_EQ(fake::ended(silent).how, Ended::no);
    plat::advance_fake_clock(1);
    service();
    EXPECT_EQ(fake::ended(silent).how, Ended::after_sent);
    EXPECT_EQ(fake::ended(silent).reason, netp::R_SLOW);
    EXPECT_EQ(fake::ended(greeted).how, Ended::no);
}

TEST_F(Host, AnAddressOpensTenConnectionsAMinute) {
    listen();
    auto from = [this](const std::string& ip, int port) {
        const int peer = connect(ip + ":" + std::to_string(port), GFX);
        plat::wait_fd_ready();
        const bool let_go = fake::ended(peer).how != Ended::no;
        fake::client_hangs_up(peer);
        plat::wait_fd_ready();
        return !let_go;
    };
    for (int i = 0; i < netplay::JOINS_PER_MINUTE; ++i) EXPECT_TRUE(from("10.1.1.1", 100 + i)) << i;
    const int eleventh = connect("10.1.1.1:200", GFX);
    service();
    EXPECT_EQ(fake::ended(eleventh).how, Ended::at_once);
    EXPECT_EQ(fake::ended(eleventh).reason, netp::R_TOO_OFTEN);
    fake::client_hangs_up(eleventh);
    EXPECT_TRUE(from("10.1.1.2", 100)) << "another address";
    plat::advance_fake_clock(netplay::JOIN_WINDOW_MS - 1);
    EXPECT_FALSE(from("10.1.1.1", 300)) << "within the minute";
    plat::advance_fake_clock(1);
    EXPECT_TRUE(from("10.1.1.1", 301)) << "a minute later";
}

// Remote players take the highest free human player slots, never one a controller drives;
// the rest watch.
TEST_F(Host, SeatsAreTheHighestFreeHumanSlotsButTheHostsFirst) {
    struct Case {
        int16_t snakes, bots;
        int pad_seat;  // a controller in this seat (0: none)
        std::vector<int> seats;
    };
    // The first human player stays the host's (its keyboard's, or a controller's).
    const Case cases[] = {
        {4, 2, 0, {4}}, {4, 2, 0, {4, 0, 0}}, {4, 0, 0, {4, 3, 2, 0, 0}}, {2, 0, 0, {2, 0}},
        {4, 4, 0, {0}}, {4, 2, 2, {0, 0}},    {3, 1, 1, {3, 0}},
    };
    plat::set_pad_players(&pad_players());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.snakes << " snakes, " << c.bots << " bots, pad "
                                        << c.pad_seat << ", " << c.seats.size() << " clients");
        listen(60, c.snakes, c.bots);
        if (c.pad_seat) plat::set_pad_seat(c.pad_seat, "pad");
        std::vector<int> peers;
        for (std::size_t i = 0; i < c.seats.size(); ++i)
            peers.push_back(join("c" + std::to_string(i), 0, "10.2.0." + std::to_string(i) + ":1"));
        start_game();
        for (std::size_t i = 0; i < c.seats.size(); ++i) {
            const auto starts = got_of<netp::Start>(peers[i], netp::START);
            ASSERT_EQ(starts.size(), 1u);
            EXPECT_EQ(starts[0].seat, c.seats[i]) << "client " << i;
        }
        end_game();
        if (c.pad_seat) plat::clear_pad_seat(c.pad_seat);
        headless::finish();
    }
    plat::set_pad_players(nullptr);
}

// A player's reconnect token: kept while the host knows it (a connection that holds it, which
// gives way, or a seat of the game under way, which it takes back), otherwise a new one.
TEST_F(Host, ReconnectTokens) {
    listen();
    const int ann = join("ann", 0, "10.3.0.1:1");
    const uint64_t token = got_of<netp::Welcome>(ann, netp::WELCOME).at(0).token;
    EXPECT_NE(token, 0u);

    // Unknown: a new one.
    const int stranger = join("sam", 12345, "10.3.0.2:1");
    const uint64_t given = got_of<netp::Welcome>(stranger, netp::WELCOME).at(0).token;
    EXPECT_NE(given, 12345u);
    EXPECT_NE(given, 0u);
    fake::client_hangs_up(stranger);

    // Two holders: the old connection ends with its reason, the new one keeps the token.
    const int again = join("ann", token, "10.3.0.3:1");
    EXPECT_EQ(got_of<netp::Welcome>(again, netp::WELCOME).at(0).token, token);
    EXPECT_EQ(fake::ended(ann).how, Ended::after_sent);
    EXPECT_EQ(fake::ended(ann).reason, netp::R_REPLACED);

    // Back during the game: its seat again, its snake steered again.
    start_game();
    ASSERT_EQ(got_of<netp::Start>(again, netp::START).at(0).seat, 4);
    passes(5);
    fake::client_hangs_up(again);
    passes(5);
    EXPECT_TRUE(netplay::hs.seats[4].gone);
    const int back = join("ann", token, "10.3.0.4:1");
    EXPECT_EQ(got_of<netp::Welcome>(back, netp::WELCOME).at(0).token, token);
    passes(3);
    ASSERT_EQ(got_of<netp::Start>(back, netp::START).size(), 1u);
    EXPECT_EQ(got_of<netp::Start>(back, netp::START)[0].seat, 4);
    EXPECT_FALSE(netplay::hs.seats[4].gone);

    // Stale: after the game's end a token of a player that went is no one's.
    fake::client_hangs_up(back);
    passes(2);
    end_game();
    const int later = join("ann", token, "10.3.0.5:1");
    EXPECT_NE(got_of<netp::Welcome>(later, netp::WELCOME).at(0).token, token);
}

}  // namespace
