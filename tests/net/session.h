#pragma once
// Network play's session on the fake transport (platform/net/fake/): a host's game runs
// headless with the hooks of network play, the test's clients speak the protocol to it; or the
// game is a client, and the test plays its host ahead of time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/headless.h"
#include "game/net/protocol.h"
#include "platform/net/fake/fake_net.h"
#include "platform/net/net.h"
#include "tests/support/tempdir.h"

namespace session {

namespace fake = plat::net::fake;

inline std::string bytes(const netp::Check& m, uint8_t kind) {
    std::string out;
    netp::encode(m, out, kind);
    return out;
}
// A HELLO this program's host takes, from name with token.
netp::Hello hello(const std::string& name, uint64_t token = 0);
// The bytes of a message.
template <class M>
std::string bytes(const M& m) {
    std::string out;
    netp::encode(m, out);
    return out;
}

// A host of coilgfx in a game folder of its own, four players (the first `bots` of them
// computer players) with players.h's keys, the fake clock at its seed.
class HostGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The host listens (as `--host --delay delay_ms`), before any game, on a fresh fake
    // transport.
    void listen(uint16_t delay_ms = 60, int16_t snakes = 4, int16_t bots = 2);
    // A client at address connects with data; its peer, whose log of what it got starts empty.
    int connect(const std::string& address, uint32_t data);
    // A client at address connects with this program's connect data and says hello; the host
    // takes it. Its peer.
    int join(const std::string& name, uint64_t token = 0,
             const std::string& address = "127.0.0.1:5000");
    // The host's wait point: it takes what came.
    void service();
    // A game: set up, started (every greeted client gets its START), out of its first pause.
    void start_game();
    // One pass with the host's keyboard's keys.
    void pass(std::string_view keys = {});
    void passes(int n);
    void end_game();
    // The keys of every PASS the peer got, by pass (1 for the first).
    std::vector<std::string> pass_keys(int peer);
    // How many of chars are in the keys of the PASSes the peer got, and the first pass that
    // holds one of them (0: none).
    int count_keys(int peer, std::string_view chars);
    uint32_t first_pass_with(int peer, std::string_view chars);
    // The pass the host plays next (1 for the first).
    static uint32_t next_pass();
    // Everything the peer got so far, oldest first, and those of one kind parsed.
    const std::vector<std::string>& got(int peer);
    template <class M>
    std::vector<M> got_of(int peer, uint8_t kind) {
        std::vector<M> out;
        for (const std::string& m : got(peer)) {
            M v;
            if (netp::kind_of(m) == kind && parse_as(m, v, kind)) out.push_back(v);
        }
        return out;
    }

    TempDir dir;
    headless::Setup setup;

private:
    template <class M>
    static bool parse_as(std::string_view m, M& v, uint8_t) {
        return netp::parse(m, v);
    }
    static bool parse_as(std::string_view m, netp::Check& v, uint8_t kind) {
        return netp::parse(m, v, kind);
    }
    std::vector<std::string> log_[plat::net::MAX_PEERS];
};

}  // namespace session
