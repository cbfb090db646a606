// The window's waits against a virtual X server: a key pressed on the server's keyboard (by
// xdotool, through the same way as a player's) during a wait of 2 s ends the wait at once.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/backend.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/sdl/sdl_backend.h"

extern char** environ;

namespace {

namespace g = plat::gfx;
using clk = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int LONG_WAIT_MS = 2000;
// What "at once" allows: generous, far below the wait.
constexpr auto AT_ONCE = milliseconds(100);

// Presses and lets go of a key with xdotool; true when xdotool did.
bool press(const char* key) {
    char prog[] = "xdotool", cmd[] = "key";
    char* argv[] = {prog, cmd, const_cast<char*>(key), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(WindowWait, KeyEndsALongWaitAtOnce) {
    plat::sdl::install();
    g::open(640, 480);
    plat::pump(0);
    plat::sdl::present();
    // Whatever the opening brought is taken first.
    for (int i = 0; i < 5; ++i) plat::pump(50);
    struct Case {
        const char* key;
        uint8_t first;  // the first byte it gives
    } cases[] = {{"x", 'x'}, {"Escape", 27}, {"Return", 13}, {"Up", 0}};
    for (const Case& c : cases) {
        plat::clear_keys();
        std::atomic<bool> pressed{false};
        std::atomic<clk::rep> sent{0};
        // The key goes 300 ms into the wait; xdotool has pressed it when it ends.
        std::thread sender([&] {
            std::this_thread::sleep_for(milliseconds(300));
            pressed = press(c.key);
            sent = clk::now().time_since_epoch().count();
        });
        const auto start = clk::now();
        bool got = false;
        // A wait that ends on something else is waited again, so that only the one that ends
        // on the key counts.
        while (!got && clk::now() - start < milliseconds(2 * LONG_WAIT_MS))
            got = plat::keypressed_wait(LONG_WAIT_MS);
        const auto end = clk::now();
        sender.join();
        ASSERT_TRUE(pressed) << "xdotool could not press " << c.key;
        ASSERT_TRUE(got) << c.key << ": no key came";
        EXPECT_EQ(plat::readkey(), c.first) << c.key;
        const auto late =
            std::chrono::duration_cast<milliseconds>(end - clk::time_point(clk::duration(sent)));
        EXPECT_LE(late, AT_ONCE) << c.key << ": the wait ended " << late.count()
                                 << " ms after the key";
        // The key's release, and the rest of what it gave.
        for (int i = 0; i < 3; ++i) plat::pump(20);
    }
    g::close();
    plat::pump(0);
}

}  // namespace
