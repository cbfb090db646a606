// The seats of network play: remote players take human players from the highest down, never
// one a controller drives, and never the first human player while the host plays.
#include <gtest/gtest.h>

#include "files/settings.h"
#include "game/net/seats.h"
#include "game/pads.h"
#include "game/state.h"
#include "platform/pads.h"

namespace {

TEST(NetSeats, RemotePlayersTakeTheHighestFreeHumanPlayerButTheHostsOwn) {
    struct Case {
        int16_t nump, nofbts;
        bool host_plays;
        int held;  // a player already held by a remote player, 0: none
        int free;  // the next one given, 0: none
    } cases[] = {
        {2, 1, true, 0, 0},   // the shipped settings: the one human player stays the host's
        {2, 1, false, 0, 2},  // a host that only hosts gives it away
        {4, 0, true, 0, 4},  {4, 0, true, 4, 3},  {4, 0, true, 2, 4},
        {4, 0, false, 4, 3}, {3, 2, true, 0, 0},  {3, 1, true, 0, 3},
        {3, 1, true, 3, 0},  {4, 3, false, 4, 0}, {1, 0, false, 0, 1},
    };
    for (const Case& c : cases) {
        reset_all();
        cfg.NUMP = c.nump;
        cfg.NOFBTS = c.nofbts;
        netplay::Seats seats;
        if (c.held) seats[c.held].peer = 7;
        EXPECT_EQ(netplay::free_human_slot(seats, c.host_plays), c.free)
            << c.nump << " snakes, " << c.nofbts << " computer players, held " << c.held
            << (c.host_plays ? ", the host plays" : ", the host watches");
    }
}

TEST(NetSeats, AControllersPlayerIsNeverARemoteSeat) {
    reset_all();
    cfg.NUMP = 4;
    cfg.NOFBTS = 0;
    plat::set_pad_players(&pad_players());
    plat::set_pad_seat(1, "pad");
    const int driven = plat::pad_seat_of(4) ? 4 : plat::pad_seat_of(1) ? 1 : 0;
    ASSERT_NE(driven, 0) << "the controller drives no player";
    netplay::Seats seats;
    for (int s = 4; s >= 1; --s)
        if (s != driven && netplay::remote_may_hold(s, false)) seats[s].peer = s;
    EXPECT_EQ(netplay::free_human_slot(seats, false), 0);
    plat::clear_pad_seat(1);
    EXPECT_EQ(netplay::free_human_slot(seats, false), driven);
}

// What a host answers the local network: the seats a joining player could take, less those
// the connections already waiting will take at the next start.
TEST(NetSeats, FreeSeatsAreTheHoldablePlayersLessTheWaitingConnections) {
    struct Case {
        int16_t nump, nofbts;
        bool host_plays;
        int held, waiting, free;
    } cases[] = {
        {2, 1, true, 0, 0, 0},  // the shipped settings: the one human player is the host's
        {2, 1, false, 0, 0, 1}, {4, 0, true, 0, 0, 3}, {4, 0, true, 4, 0, 2},
        {4, 0, true, 4, 1, 1},  {4, 0, true, 0, 5, 0}, {4, 0, false, 0, 2, 2},
    };
    for (const Case& c : cases) {
        reset_all();
        cfg.NUMP = c.nump;
        cfg.NOFBTS = c.nofbts;
        netplay::Seats seats;
        if (c.held) seats[c.held].peer = 7;
        EXPECT_EQ(netplay::free_seats(seats, c.host_plays, c.waiting), c.free)
            << c.nump << " snakes, " << c.nofbts << " computer players, held " << c.held
            << ", waiting " << c.waiting << (c.host_plays ? ", the host plays" : "");
    }
}

}  // namespace
