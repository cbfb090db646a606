// Keys in a session on the fake transport: the input delay for remote and host keys alike, and
// the limits on what one seat's keys may do.
#include <gtest/gtest.h>

#include "files/settings.h"
#include "game/net/host.h"
#include "game/net/seats.h"
#include "game/record.h"
#include "game/state.h"
#include "platform/clock.h"
#include "tests/net/session.h"

namespace {

using namespace session;

// Four human players (players.h's keys: 1 "wads", 2 "ijlk", 3 "tfhg", 4 "8465"); the client
// plays player 4, the host's keyboard the rest.
class Keys : public HostGame {
protected:
    void begin(uint16_t delay_ms) {
        listen(delay_ms, 4, 0);
        client = join("ann");
        start_game();
        passes(5);
    }
    // The client's keys, sent when its screen showed pass shown; the host takes them in the
    // pass it plays next, which this returns.
    uint32_t send(std::string_view keys, uint32_t shown) {
        fake::client_sends(client, bytes(netp::Keys{shown, std::string(keys)}));
        const uint32_t at = next_pass();
        pass();
        return at;
    }
    uint32_t send(std::string_view keys) { return send(keys, rec::pass_number()); }
    int client = -1;
};

TEST(Seats, TheDelayInPassesIsRoundedUp) {
    struct Case {
        uint16_t ms;
        int16_t ncycles;
        uint16_t passes;
    } cases[] = {{0, 10, 0},  {1, 10, 1},  {100, 10, 1},   {101, 10, 2}, {250, 10, 3},
                 {60, 18, 2}, {55, 18, 1}, {1000, 18, 18}, {1000, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(netplay::delay_passes(c.ms, c.ncycles), c.passes) << c.ms << " ms, " << c.ncycles;
}

TEST(Seats, AKeysDuePassIsItsShownPassPlusTheDelayNeverBeforeTheHosts) {
    struct Case {
        uint32_t sent, now;
        uint16_t delay;
        uint32_t due;
    } cases[] = {
        {100, 100, 3, 103}, {98, 100, 3, 101},  // a little late: what is left of the delay
        {90, 100, 3, 100},                      // later than its delay: at once
        {500, 100, 3, 103},                     // no screen is ahead of the host's
        {0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(netplay::due_pass(c.sent, c.now, c.delay), c.due) << c.sent << " at " << c.now;
}

// The keys due in a pass, from a seat's waiting ones.
TEST(Seats, AFewDueKeysEnterAPassAndAPHoldsTheRestBack) {
    using netplay::Seat;
    auto seat = [](std::string_view keys, uint32_t due) {
        Seat s;
        for (char c : keys) s.waiting[s.n_waiting++] = {due, static_cast<uint8_t>(c), false};
        return s;
    };
    struct Case {
        const char* what;
        std::string_view waiting;
        uint32_t due;
        bool held, pause_before;
        std::string entered;
        int left;
        bool pause_after;
    } cases[] = {
        {"not yet due", "84", 11, false, false, "", 2, false},
        {"a few a pass", "846584", 10, false, false, "8465", 2, false},
        {"a p holds the keys after it", "8p46", 10, false, false, "8p", 2, true},
        {"after another's p only p", "8p4", 9, false, true, "p", 2, true},
        {"a held game drops all but p", "84p6", 10, true, false, "p", 1, true},
    };
    for (const Case& c : cases) {
        Seat s = seat(c.waiting, c.due);
        bool pause_now = c.pause_before;
        uint8_t out[netplay::KEYS_PER_PASS];
        const int n = netplay::due_keys(s, 10, c.held, pause_now, out);
        EXPECT_EQ(std::string(out, out + n), c.entered) << c.what;
        EXPECT_EQ(s.n_waiting, c.left) << c.what;
        EXPECT_EQ(pause_now, c.pause_after) << c.what;
    }
}

TEST_F(Keys, RemoteAndHostKeysEnterAfterTheDelay) {
    begin(250);
    const uint32_t d = netplay::delay_passes(250, cfg.NCYCLES);
    ASSERT_EQ(got_of<netp::Start>(client, netp::START).at(0).delay_passes, d);
    ASSERT_GT(d, 1u);
    const uint32_t remote = send("8");
    passes(static_cast<int>(d) + 2);
    EXPECT_EQ(first_pass_with(client, "8"), remote + d);
    // A key the client sent long ago enters at once.
    const uint32_t old = send("4", rec::pass_number() - 10);
    EXPECT_EQ(first_pass_with(client, "4"), old);
    // The host's own keys wait as long.
    const uint32_t own = next_pass();
    pass("t");
    passes(static_cast<int>(d) + 2);
    EXPECT_EQ(first_pass_with(client, "t"), own + d);
}

TEST_F(Keys, WithoutARemotePlayerNothingIsHeldBack) {
    listen(250, 4, 4);
    const int watcher = join("ann");
    start_game();
    EXPECT_EQ(got_of<netp::Start>(watcher, netp::START).at(0).seat, 0);
    EXPECT_EQ(got_of<netp::Start>(watcher, netp::START).at(0).delay_passes, 0);
    passes(3);
    // A watcher's keys are no one's.
    fake::client_sends(watcher, bytes(netp::Keys{rec::pass_number(), "wp"}));
    const uint32_t at = next_pass();
    pass("p");
    passes(3);
    EXPECT_EQ(first_pass_with(watcher, "p"), at);
    EXPECT_EQ(count_keys(watcher, "p"), 1);
}

TEST_F(Keys, TheHostsKeyboardDoesNotPressARemoteSeatsKeys) {
    begin(60);
    pass("8465");
    pass("wads");
    passes(5);
    EXPECT_EQ(count_keys(client, "8465"), 0);
    EXPECT_EQ(count_keys(client, "wads"), 4);
}

TEST_F(Keys, ASeatsKeysAreItsOwnAndAFewAtATime) {
    begin(1000);
    const int d = netplay::delay_passes(1000, cfg.NCYCLES);
    // Another seat's keys are dropped; p is every seat's.
    send("wadt");
    // At most KEYS_PER_PASS for one pass, however many messages bring them.
    send("8888", rec::pass_number());
    fake::client_sends(client, bytes(netp::Keys{rec::pass_number() - 1, "4444"}));
    // SEAT_WAITING wait at most: the third pass's keys find no room.
    send("6666");
    send("5555");
    passes(d + 5);
    EXPECT_EQ(count_keys(client, "wadt"), 0);
    EXPECT_EQ(count_keys(client, "8"), netplay::KEYS_PER_PASS);
    EXPECT_EQ(count_keys(client, "4"), 0);
    EXPECT_EQ(count_keys(client, "6"), netplay::SEAT_WAITING - netplay::KEYS_PER_PASS);
    EXPECT_EQ(count_keys(client, "5"), 0);
}

TEST_F(Keys, ASeatPausesAtMostEveryTwoSeconds) {
    begin(60);
    // A p taken now, and the clock's time until the next one may come.
    auto p_now = [this] {
        fake::client_sends(client, bytes(netp::Keys{rec::pass_number(), "p"}));
        service();
        const uint64_t taken = plat::ticks_ms();
        passes(3);
        return taken;
    };
    const uint64_t first = p_now();
    ASSERT_TRUE(game.PAUSE);
    plat::advance_fake_clock(
        static_cast<uint32_t>(first + netplay::PAUSE_EVERY_MS - 1 - plat::ticks_ms()));
    p_now();
    EXPECT_TRUE(game.PAUSE) << "too soon";
    plat::advance_fake_clock(1);
    p_now();
    EXPECT_FALSE(game.PAUSE);
    EXPECT_EQ(count_keys(client, "p"), 2);
}

}  // namespace
