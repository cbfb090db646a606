/*
 * Plays a host's game headless against scripted clients on the fake transport. A test calls
 * listen, then join for its clients, then start_game, and drives the game with pass or passes
 * until end_game. What a client sends waits in the transport until the host's wait point, reached
 * here through service. What a client receives is moved by got into log_, and pass_keys,
 * count_keys and first_pass_with all work from that log.
 */
#include "tests/net/session.h"

#include "files/settings.h"
#include "game/hooks.h"
#include "game/net/netplay.h"
#include "game/net/options.h"
#include "game/record.h"
#include "game/state.h"
#include "netbuild.h"
#include "platform/backend.h"
#include "platform/error.h"
#include "tests/support/players.h"
#include "version.h"

namespace session {

netp::Hello hello(const std::string& name, uint64_t token) {
    netp::Hello h;
    h.program = netp::PROGRAM_GFX;
    h.version = COIL_VERSION;
    h.rules = COIL_RULES;
    h.name = name;
    h.token = token;
    return h;
}

void HostGame::SetUp() {
    plat::set_throw_on_failure(true);
    netplay::install();
    fake::reset();
    setup.folder = TEST_DATA_DIR;
    setup.settings = headless::settings_of(TEST_DATA_DIR);
    setup.seed = 1000;
    setup.draw = false;
}

// The hooks, the wait descriptor and the throw setting outlive the fixture, so they are put back
// for the next test.
void HostGame::TearDown() {
    headless::finish();
    plat::set_wait_fd(-1, nullptr);
    fake::reset();
    net_hooks = NetHooks{};
    plat::set_throw_on_failure(false);
}

void HostGame::listen(uint16_t delay_ms, int16_t snakes, int16_t bots) {
    fake::reset();
    for (auto& log : log_) log.clear();
    // start_game leaves this true, so listening again has to reset it before prepare.
    setup.next_game = false;
    players::four(setup.settings, snakes, bots);
    headless::prepare(setup);
    char prog[] = "coilgfx", host[] = "--host", delay[] = "--delay", name[] = "--name",
         who[] = "hoster";
    // argv takes writable characters, so each argument is a local that lives until run returns.
    std::string ms = std::to_string(delay_ms);
    char* argv[] = {prog, host, delay, ms.data(), name, who};
    ASSERT_TRUE(net_hooks.arguments(6, argv));
    ASSERT_FALSE(net_hooks.run());
}

int HostGame::connect(const std::string& address, uint32_t data) {
    const int peer = fake::client_connects(address, data);
    EXPECT_GE(peer, 0);
    // A failed connection gives a negative peer, which must not index log_.
    if (peer >= 0) log_[peer].clear();
    return peer;
}

int HostGame::join(const std::string& name, uint64_t token, const std::string& address) {
    const int peer = connect(address, netp::connect_data(netp::PROGRAM_GFX));
    fake::client_sends(peer, bytes(hello(name, token)));
    service();
    return peer;
}

void HostGame::service() { plat::wait_fd_ready(); }

void HostGame::start_game() {
    setup.next_game = true;
    headless::start(setup);
    net_hooks.game_start();
}

void HostGame::pass(std::string_view keys) { headless::pass(keys); }

void HostGame::passes(int n) {
    for (int i = 0; i < n; ++i) headless::pass();
}

void HostGame::end_game() { net_hooks.game_end(); }

// Slot 0 stays empty, as passes count from 1. If pass 3 comes first, the list grows to four slots;
// a pass never received reads like one without keys.
std::vector<std::string> HostGame::pass_keys(int peer) {
    std::vector<std::string> keys(1);
    for (const netp::Pass& p : got_of<netp::Pass>(peer, netp::PASS)) {
        if (keys.size() <= p.pass) keys.resize(p.pass + 1);
        keys[p.pass] = p.keys;
    }
    return keys;
}

int HostGame::count_keys(int peer, std::string_view chars) {
    int n = 0;
    for (const std::string& k : pass_keys(peer))
        for (char c : k) n += chars.find(c) != std::string_view::npos;
    return n;
}

uint32_t HostGame::first_pass_with(int peer, std::string_view chars) {
    const std::vector<std::string> keys = pass_keys(peer);
    // Starting at 1 leaves 0 free to mean none.
    for (uint32_t p = 1; p < keys.size(); ++p)
        if (keys[p].find_first_of(chars) != std::string::npos) return p;
    return 0;
}

uint32_t HostGame::next_pass() { return rec::pass_number() + 1; }

const std::vector<std::string>& HostGame::got(int peer) {
    // Taking empties the transport's queue, so the log keeps earlier messages for later calls.
    for (std::string& m : fake::take_received(peer)) log_[peer].push_back(std::move(m));
    return log_[peer];
}

}  // namespace session
