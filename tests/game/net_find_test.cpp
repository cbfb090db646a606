// A client without the host's address: the list of hosts found and the player's pick from it.
#include <gtest/gtest.h>

#include "game/net/find.h"
#include "game/net/protocol.h"

namespace {

TEST(NetFind, AFoundHostIsListedWithItsNameAddressProgramVersionAndSeats) {
    plat::net::Found f{"192.168.1.5", 7373, {"hoster", netp::PROGRAM_TXT, "1.4.0", 2}};
    EXPECT_EQ(netplay::found_line(1, f),
              "1. hoster at 192.168.1.5:7373, coiltxt 1.4.0, 2 free seats");
    // A single seat must drop the plural s.
    f.about.free_seats = 1;
    f.about.program = netp::PROGRAM_GFX;
    EXPECT_EQ(netplay::found_line(3, f),
              "3. hoster at 192.168.1.5:7373, coilgfx 1.4.0, 1 free seat");
}

// A result of 0 means no pick, which is also what numbers outside 1 to n get. Blanks and line ends
// after the number are dropped, but a blank before it spoils the line: "2 \r\n" gives 2, " 1\n"
// gives 0.
TEST(NetFind, OnlyANumberOfTheListIsAPick) {
    const struct {
        const char* line;
        int n, pick;
    } cases[] = {
        {"2\n", 3, 2}, {"3", 3, 3},    {" 1\n", 3, 0}, {"0\n", 3, 0},     {"4\n", 3, 0},
        {"\n", 3, 0},  {"1x\n", 3, 0}, {"-1\n", 3, 0}, {"99999\n", 3, 0}, {"2 \r\n", 3, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(netplay::picked(c.line, c.n), c.pick) << c.line;
}

}  // namespace
