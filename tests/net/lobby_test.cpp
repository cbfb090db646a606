// The waiting room on the fake transport: the host's LOBBY between games (who, from where, the
// next game's seats, round trips), the client's waiting screen of it, and the notes beside the
// scores when one side stops hearing from the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/net/client.h"
#include "game/net/host.h"
#include "game/net/lobby.h"
#include "game/net/note.h"
#include "game/record.h"
#include "platform/clock.h"
#include "tests/net/session.h"

namespace {

using namespace session;

class Lobby : public HostGame {
protected:
    std::size_t lobbies(int peer) { return got_of<netp::Lobby>(peer, netp::LOBBY).size(); }
    netp::Lobby last_lobby(int peer) {
        const auto all = got_of<netp::Lobby>(peer, netp::LOBBY);
        return all.empty() ? netp::Lobby{} : all.back();
    }
    // The host's wait point after ms, and what it sent there come to its clients (the link
    // delays each way by DELAY_MS).
    void settle(uint64_t ms = DELAY_MS) {
        plat::advance_fake_clock(ms);
        service();
        plat::advance_fake_clock(2 * DELAY_MS);
    }
    static constexpr uint32_t DELAY_MS = 10;
};

TEST_F(Lobby, EveryClientGetsTheListWithItsOwnEntryAndTheSeatsToCome) {
    // Four snakes, the first two computer players: the host keeps player 3, ann gets 4.
    listen(60, 4, 2);
    fake::set_faults({DELAY_MS, 0, 1});
    const int ann = join("ann", 0, "10.0.0.1:1");
    const int bob = join("bob", 0, "10.0.0.2:1");
    settle();
    for (int peer : {ann, bob}) {
        const netp::Lobby l = last_lobby(peer);
        ASSERT_EQ(l.n, 2) << peer;
        EXPECT_EQ(l.host_seat, 3);
        EXPECT_EQ(l.entries[0].name, "ann");
        EXPECT_EQ(l.entries[0].address, "10.0.0.1:1");
        EXPECT_EQ(l.entries[0].seat, 4);
        EXPECT_EQ(l.entries[1].name, "bob");
        EXPECT_EQ(l.entries[1].seat, 0);  // no human player left: bob watches
        EXPECT_EQ(l.entries[0].round_trip_ms, 20);
        EXPECT_EQ(l.you, peer == ann ? 1 : 2);
    }
    // Nothing new within a second; a new round trip after it; a newcomer at once.
    const std::size_t before = lobbies(ann);
    settle(netplay::LOBBY_EVERY_MS - 4 * DELAY_MS);
    EXPECT_EQ(lobbies(ann), before);
    settle();
    EXPECT_EQ(lobbies(ann), before + 1);
    const int cy = join("cy", 0, "10.0.0.3:1");
    settle();
    EXPECT_EQ(lobbies(ann), before + 2);
    EXPECT_EQ(last_lobby(cy).you, 3);
    EXPECT_EQ(last_lobby(ann).n, 3);
    // During a game the seats are the START's and the room stays quiet.
    // (The game's set-up puts the fake clock back to its seed: what went before it comes in
    // its first passes.)
    start_game();
    passes(30);
    const std::size_t at_start = lobbies(ann);
    for (int i = 0; i < 200; ++i) {
        if (i % 20 == 0)
            for (int c : {ann, bob, cy})
                fake::client_sends(c, bytes(netp::Ack{rec::pass_number()}));
        pass();
    }
    EXPECT_EQ(lobbies(ann), at_start);
}

TEST_F(Lobby, TheWaitingScreenSaysTheClientsSeatAndRoundTrip) {
    netp::Lobby l;
    l.host_seat = 0;
    l.n = 2;
    l.entries[0] = {"ann", "10.0.0.1:1", 2, 40, 15};
    l.entries[1] = {"bob", "10.0.0.2:1", 0, 0, 0};
    struct Case {
        uint8_t you;
        std::vector<std::string> has;
    } cases[] = {
        {1,
         {"you: player 2 (green) in the next game", "round trip to the host: 40 ms",
          "the host's keyboard: watching", "connected: 2"}},
        {2, {"you: watching the next game", "round trip to the host: not measured"}},
    };
    for (const Case& c : cases) {
        netplay::cs.lobby = l;
        netplay::cs.lobby.you = c.you;
        const std::vector<std::string> lines = netplay::waiting_lines();
        for (const std::string& want : c.has)
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
        // Each connection's row, the client's own marked.
        const auto row = [&](const std::string& name) {
            for (const std::string& line : lines)
                if (line.find(" " + name + " ") != std::string::npos) return line;
            return std::string();
        };
        EXPECT_EQ(row("ann").substr(0, 1), c.you == 1 ? ">" : " ");
        EXPECT_NE(row("ann").find("player 2 (green)"), std::string::npos);
        EXPECT_NE(row("ann").find("40 ms"), std::string::npos);
        EXPECT_NE(row("ann").find("1.5% lost"), std::string::npos);
        EXPECT_NE(row("bob").find("watching"), std::string::npos);
    }
}

TEST_F(Lobby, TheHostNamesAClientThatStopsAnswering) {
    listen(60, 4, 2);
    const int ann = join("ann");
    start_game();
    // Bounded: a pass takes the clock on.
    const uint64_t t0 = plat::ticks_ms();
    for (int n = 0; n < 1000 && plat::ticks_ms() - t0 <= netplay::SILENT_MS; ++n) {
        pass();
        if (plat::ticks_ms() - t0 < netplay::SILENT_MS) {
            EXPECT_EQ(netplay::note.trouble, "");
        }
    }
    pass();
    EXPECT_EQ(netplay::note.trouble, "ann is not answering");
    fake::client_sends(ann, bytes(netp::Ack{rec::pass_number()}));
    pass();
    EXPECT_EQ(netplay::note.trouble, "");
}

}  // namespace
