// Network play's host on the fake transport (no socket): what one pass of a game costs the
// host with its clients, and what it allocates while the game runs. Prints rows for
// bench/run.sh, name|value|target|verdict|note:
//   a game of two computer players and two remote players, with two more clients watching,
//   each acknowledging its pass every second; real time per pass over 20000 passes on the fake
//   clock (the game's own delays take no time), and the heap allocations of those passes
//   (the transport keeps nothing of what is sent, so they are the host's own).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/game_setup.h"
#include "files/settings.h"
#include "game/hooks.h"
#include "game/net/netplay.h"
#include "game/net/protocol.h"
#include "game/record.h"
#include "netbuild.h"
#include "platform/backend.h"
#include "platform/net/fake/fake_net.h"
#include "platform/net/net.h"
#include "version.h"

namespace {

// Heap allocations while counting is on.
struct Counter {
    bool on = false;
    long n = 0;
};
Counter counter;

constexpr int PASSES = 20000;
constexpr int CLIENTS = 4;

}  // namespace

void* operator new(std::size_t n) {
    if (counter.on) ++counter.n;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main() {
    namespace fake = plat::net::fake;
    bench::ScratchFolder folder;
    netplay::install();
    headless::Setup s;
    s.folder = COIL_DATA_DIR;
    s.settings = headless::settings_of(COIL_DATA_DIR);
    players::four(s.settings, 4, 2);
    s.seed = 9;
    s.draw = false;
    headless::prepare(s);
    char prog[] = "coilgfx", host[] = "--host";
    char* argv[] = {prog, host};
    if (!net_hooks.arguments(2, argv) || net_hooks.run()) return 1;
    fake::keep_received(false);
    std::string bytes;
    int peers[CLIENTS];
    for (int i = 0; i < CLIENTS; ++i) {
        peers[i] = fake::client_connects("10.0.0." + std::to_string(i + 1) + ":1",
                                         netp::connect_data(netp::PROGRAM_GFX));
        netp::Hello h;
        h.program = netp::PROGRAM_GFX;
        h.version = COIL_VERSION;
        h.rules = COIL_RULES;
        h.name = "c" + std::to_string(i);
        netp::encode(h, bytes);
        fake::client_sends(peers[i], bytes);
    }
    plat::wait_fd_ready();
    s.next_game = true;
    headless::start(s);
    net_hooks.game_start();
    const std::string keys[] = {"", "8", "", "t", "", "", "6", ""};
    long allocations = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int p = 0; p < PASSES; ++p) {
        if (p % 10 == 0) {
            for (int c : peers) {
                netp::encode(netp::Ack{rec::pass_number()}, bytes);
                fake::client_sends(c, bytes);
            }
            netp::encode(netp::Keys{rec::pass_number(), "84"}, bytes);
            fake::client_sends(peers[0], bytes);
        }
        counter.on = true;
        counter.n = 0;
        headless::pass(keys[p % 8]);
        counter.on = false;
        allocations += counter.n;
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
        PASSES;
    net_hooks.game_end();
    const auto traffic = plat::net::traffic();
    std::printf("host pass, %d clients (fake transport)|%.2f us||-|%d passes; %.1f messages a "
                "pass sent\n",
                CLIENTS, us, PASSES, static_cast<double>(traffic.sent_datagrams) / PASSES);
    std::printf("host allocations while a game runs|%ld|0|%s|%d passes, clients acknowledging "
                "and a seat steering\n",
                allocations, allocations == 0 ? "ok" : "MISS", PASSES);
    headless::finish();
    return 0;
}
