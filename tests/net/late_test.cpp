// Clients that lag or come late, on the fake transport: a slow client is dropped, a late
// joiner is sent the game so far (a few at a time, in time or dropped) and counts its
// acknowledgements from its catch-up, and a client whose game went differently is noted.
#include <gtest/gtest.h>

#include "files/settings.h"
#include "game/hooks.h"
#include "game/net/agree.h"
#include "game/net/host.h"
#include "game/net/transfer.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "tests/net/session.h"
#include "tests/support/tempdir.h"

namespace {

using namespace session;
using fake::Ended;

class Late : public HostGame {
protected:
    // The game's passes until the clock has gone on by ms, the clients of acking
    // acknowledging their pass every second.
    void play_for(uint64_t ms, std::initializer_list<int> acking) {
        const uint64_t until = plat::ticks_ms() + ms;
        uint64_t acked = plat::ticks_ms();
        // Bounded, should the clock stand still.
        for (uint64_t n = 0; plat::ticks_ms() < until && n < ms; ++n) {
            if (plat::ticks_ms() - acked >= 1000) {
                acked = plat::ticks_ms();
                for (int c : acking) fake::client_sends(c, bytes(netp::Ack{rec::pass_number()}));
            }
            pass();
        }
    }
};

TEST_F(Late, AClientTenSecondsBehindIsDropped) {
    listen(60, 4, 2);
    const int keeps_up = join("ann", 0, "10.0.0.1:1");
    const int silent = join("bob", 0, "10.0.0.2:1");
    const int lags = join("cy", 0, "10.0.0.3:1");
    start_game();
    play_for(netplay::BEHIND_MS - 500, {keeps_up});
    // Acknowledging lately, but a pass more than ten seconds of passes ago.
    fake::client_sends(lags, bytes(netp::Ack{2}));
    EXPECT_EQ(fake::ended(silent).how, Ended::no);
    EXPECT_EQ(fake::ended(lags).how, Ended::no);
    play_for(1000, {keeps_up});
    for (int c : {silent, lags}) {
        EXPECT_EQ(fake::ended(c).how, Ended::at_once) << c;
        EXPECT_EQ(fake::ended(c).reason, netp::R_BEHIND) << c;
    }
    play_for(5000, {keeps_up});
    EXPECT_EQ(fake::ended(keeps_up).how, Ended::no);
}

// A game long enough that its transfer takes a few passes.
class Transfers : public Late {
protected:
    void long_game() {
        listen(60, 4, 2);
        start_game();
        // A key in most passes makes the stream outgrow PIECES_PER_PASS pieces.
        for (int p = 1; p <= 40000; ++p) pass(p % 2 ? "t" : "h");
        ASSERT_GT(rec::current().stream.size(), 2 * netplay::PIECES_PER_PASS * netp::MAX_CHUNK);
    }
    bool caught_up(int peer) { return netplay::hs.peers[peer].status == netplay::PeerStatus::live; }
    // Passes until the peer has caught up, at most a hundred; whether it has.
    bool catch_up(int peer) {
        for (int n = 0; n < 100 && !caught_up(peer); ++n) pass();
        return caught_up(peer);
    }
};

TEST_F(Transfers, ALateJoinersAcknowledgementsCountFromItsCatchUp) {
    long_game();
    const int late = join("ann", 0, "10.0.0.9:1");
    ASSERT_TRUE(catch_up(late));
    // The passes played before the one it caught up in, which it then got live.
    const uint32_t at = rec::pass_number() - 1;
    EXPECT_EQ(netplay::hs.peers[late].acked_pass, at);
    // It has said nothing yet, and is not behind: its time counts from its catch-up.
    play_for(netplay::BEHIND_MS - 1000, {});
    EXPECT_EQ(fake::ended(late).how, Ended::no);
    // What it got makes the host's game.
    std::string stream;
    uint32_t passes = 0;
    for (const std::string& m : got(late)) {
        netp::Chunk c;
        if (netp::kind_of(m) != netp::CHUNK || !netp::parse(m, c)) continue;
        stream += c.stream;
        passes += c.passes;
    }
    EXPECT_EQ(passes, at);
    EXPECT_EQ(got_of<netp::Pass>(late, netp::PASS).front().pass, at + 1);
}

TEST_F(Transfers, TwoAtOnceAndOneTooSlowIsDropped) {
    long_game();
    const int a = join("a", 0, "10.0.0.1:1"), b = join("b", 0, "10.0.0.2:1"),
              c = join("c", 0, "10.0.0.3:1");
    pass();
    EXPECT_EQ(got_of<netp::Start>(a, netp::START).size(), 1u);
    EXPECT_EQ(got_of<netp::Start>(b, netp::START).size(), 1u);
    EXPECT_TRUE(got_of<netp::Start>(c, netp::START).empty()) << "a third waits";
    // The clock jumps to the time a transfer may take at the next pass's end (its tick waits
    // FDEL), then past it: both transfers under way are dropped, the third begins with the
    // pass after.
    const uint64_t began = netplay::hs.peers[a].sending_ms;
    plat::advance_fake_clock(
        static_cast<uint32_t>(began + netplay::TRANSFER_MS - cfg.FDEL - plat::ticks_ms()));
    pass();
    ASSERT_EQ(plat::ticks_ms(), began + netplay::TRANSFER_MS);
    EXPECT_EQ(fake::ended(a).how, Ended::no) << "twenty seconds are allowed";
    pass();
    EXPECT_EQ(fake::ended(a).reason, netp::R_LATE);
    EXPECT_EQ(fake::ended(b).reason, netp::R_LATE);
    EXPECT_EQ(fake::ended(a).how, Ended::after_sent);
    pass();
    EXPECT_EQ(got_of<netp::Start>(c, netp::START).size(), 1u);
    EXPECT_TRUE(catch_up(c));
    EXPECT_EQ(fake::ended(c).how, Ended::no);
}

TEST_F(Late, ADisagreementIsNotedAndItsRecordingKeptOnce) {
    listen(60, 4, 2);
    const int ann = join("ann", 0, "10.0.0.1:1");
    const int bob = join("bob", 0, "10.0.0.2:1");
    start_game();
    passes(40);
    fake::client_sends(ann, bytes(netp::Check{20, 1234}, netp::DISAGREE));
    service();
    const std::string kept = TempDir::read(agree::DISAGREE_FILE);
    EXPECT_EQ(kept, rec::encode(rec::so_far()));
    fake::client_sends(bob, bytes(netp::Check{30, 1}, netp::DISAGREE));
    passes(5);
    end_game();
    EXPECT_EQ(TempDir::read(agree::DISAGREE_FILE), kept) << "written once";
    EXPECT_EQ(net_hooks.end_note(),
              "ann (player 4) disagreed at pass 20; the recording is in disagree.rec");
}

}  // namespace
