// The host's session rules, fed with the transport's events as they would come (no socket is
// opened: the transport's sends go nowhere): who may say that its game went differently and
// what that writes, the names the host gives, and the count of connections by address.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "game/headless.h"
#include "game/net/agree.h"
#include "game/net/host.h"
#include "game/net/options.h"
#include "game/net/protocol.h"
#include "game/record.h"
#include "game/state.h"
#include "netbuild.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "tests/support/players.h"
#include "tests/support/tempdir.h"
#include "version.h"

namespace {

namespace net = plat::net;
using netplay::hs;

class NetHost : public ::testing::Test {
protected:
    void SetUp() override {
        reset_all();
        plat::set_throw_on_failure(true);
        netplay::opt.host = true;
        netplay::opt.name = "host";
    }
    void TearDown() override {
        if (started_) headless::finish();
        reset_all();
        plat::set_throw_on_failure(false);
    }

    // A connection that comes and greets the host as name.
    static void greet(int peer, const std::string& name) {
        netplay::host_event(
            {net::EventKind::came, peer, netp::connect_data(netplay::my_program()), {}});
        netp::Hello h;
        h.program = netplay::my_program();
        h.version = COIL_VERSION;
        h.rules = COIL_RULES;
        h.name = name;
        std::string m;
        netp::encode(h, m);
        netplay::host_event({net::EventKind::message, peer, 0, m});
    }
    static void disagree(int peer, uint32_t pass) {
        std::string m;
        netp::encode(netp::Check{pass, 1234}, m, netp::DISAGREE);
        netplay::host_event({net::EventKind::message, peer, 0, m});
    }
    // A game under way on the host, peer 0 in seat 4 and peer 1 watching.
    void game_with_a_seat_and_a_watcher() {
        headless::Setup s;
        s.text = true;
        s.folder = TEST_DATA_DIR;
        s.settings = headless::settings_of(TEST_DATA_DIR);
        players::four(s.settings, 4, 3);
        s.seed = 5;
        headless::start(s);
        started_ = true;
        for (int i = 0; i < 30; ++i) headless::pass("");
        greet(0, "seated");
        greet(1, "watcher");
        hs.seats[4].peer = 0;
        hs.in_game = true;
    }

    TempDir dir_;
    bool started_ = false;
};

TEST_F(NetHost, OnlyASeatedPlayerDisagreesAndOnlyOnceAGame) {
    game_with_a_seat_and_a_watcher();
    disagree(1, 20);
    EXPECT_EQ(hs.note, "") << "a watcher was heard";
    EXPECT_NE(::access(agree::DISAGREE_FILE, F_OK), 0) << "a watcher made the host write";

    disagree(0, 20);
    EXPECT_EQ(hs.note, "seated (player 4) disagreed at pass 20; the recording is in disagree.rec");
    const std::string first = TempDir::read(agree::DISAGREE_FILE);
    EXPECT_FALSE(first.empty());
    // Its second accusation is not taken: the file stays as the first one left it.
    headless::pass("");
    disagree(0, 25);
    EXPECT_NE(hs.note.find("pass 20"), std::string::npos) << hs.note;
    EXPECT_EQ(TempDir::read(agree::DISAGREE_FILE), first);
}

TEST_F(NetHost, AFailedWriteOfTheDisagreementIsSaidAndTheGameGoesOn) {
    game_with_a_seat_and_a_watcher();
    ASSERT_EQ(::mkdir(agree::DISAGREE_FILE, 0755), 0);
    // With failures thrown, an end of the program would show here as an exception.
    EXPECT_NO_THROW(disagree(0, 20));
    EXPECT_NE(hs.note.find("disagree.rec not written"), std::string::npos) << hs.note;
    EXPECT_NE(hs.note.find("(error 5)"), std::string::npos) << hs.note;
    EXPECT_NO_THROW(headless::pass(""));
}

TEST_F(NetHost, AnAcknowledgementOfAPassNeverSentDropsTheClient) {
    game_with_a_seat_and_a_watcher();
    netplay::Peer& p = hs.peers[0];
    p.status = netplay::PeerStatus::live;
    p.live_ms = plat::ticks_ms();
    auto ack = [](uint32_t pass) {
        std::string m;
        netp::encode(netp::Ack{pass}, m);
        netplay::host_event({net::EventKind::message, 0, 0, m});
    };
    const uint32_t now = rec::pass_number();
    // Soon after its live passes began: the game before may still be acknowledged.
    ack(now + 500);
    EXPECT_EQ(p.status, netplay::PeerStatus::live);
    EXPECT_EQ(p.acked_pass, 0u);
    plat::advance_fake_clock(netplay::ACK_GRACE_MS);
    ack(now + 1);
    EXPECT_EQ(p.status, netplay::PeerStatus::live);
    EXPECT_EQ(p.acked_pass, now);
    ack(now + 2);
    EXPECT_EQ(p.status, netplay::PeerStatus::lobby) << "a client ahead of the host was kept";
}

TEST_F(NetHost, NamesAreNeitherEmptyNorAnothersNorTheHosts) {
    struct Case {
        const char* wanted;
        const char* given;
    };
    // Taken: the host "host", and "ann" and "abcdefghijkl" of connections 0 and 1.
    const Case cases[] = {
        {"bob", "bob"},
        {"", netplay::DEFAULT_NAME},
        {"   ", netplay::DEFAULT_NAME},
        {"  bob ", "bob"},
        {"host", "host2"},
        {"HOST", "HOST2"},
        {"ann", "ann2"},
        {" Ann", "Ann2"},
        {"abcdefghijkl", "abcdefghijk2"},
    };
    greet(0, "ann");
    greet(1, "abcdefghijkl");
    ASSERT_EQ(hs.peers[0].name, "ann");
    for (const Case& c : cases)
        EXPECT_EQ(netplay::name_for(5, c.wanted), c.given) << "asked for '" << c.wanted << "'";
    // Numbers go on past those taken, and the host's greeting gives the name it chose.
    greet(2, "ann");
    greet(3, "ann");
    EXPECT_EQ(hs.peers[2].name, "ann2");
    EXPECT_EQ(hs.peers[3].name, "ann3");
    // A connection is not told apart from itself.
    EXPECT_EQ(netplay::name_for(0, "ann"), "ann");
}

TEST_F(NetHost, TheJoinCountOfAnAddressOutlastsManyOthers) {
    const uint64_t t = 1000;
    constexpr uint32_t A = 0x7F000001;
    for (int i = 0; i < netplay::JOINS_PER_MINUTE; ++i)
        ASSERT_EQ(netplay::join_allowed(A, t + i), netp::R_NONE);
    // The table fills with other addresses, one connection each: none of them washes out A.
    uint32_t busy = 0, other = 0x0A000001;
    for (int i = 1; i < 40; ++i) busy += netplay::join_allowed(other++, t + 100) == netp::R_BUSY;
    EXPECT_EQ(busy, 40u - netplay::JOIN_ADDRESSES);
    EXPECT_EQ(netplay::join_allowed(A, t + 200), netp::R_TOO_OFTEN);
    // A minute after each began, the entries are free again, A's count with them.
    const uint64_t later = t + netplay::JOIN_WINDOW_MS + 100;
    EXPECT_EQ(netplay::join_allowed(A, later), netp::R_NONE);
    EXPECT_EQ(netplay::join_allowed(other, later), netp::R_NONE);
}

}  // namespace
