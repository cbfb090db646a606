// The terminal back end's waits on a real pseudo-terminal: a key typed during a long wait ends
// it at once, and input that ends during any wait (the terminal hung up, or input that reads as
// readable and gives nothing) ends the program as a closed window does. Each case runs in a
// child process, which takes the pseudo-terminal as its terminal, and has an alarm of its own:
// a wait that never ends fails fast and says where it hung.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/term/term_backend.h"
#include "platform/textscreen.h"

namespace {

using clk = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A wait of this length ends long before it runs out, or it did not end on what came.
constexpr int LONG_WAIT_MS = 2000;
// What "at once" allows: generous, far below the wait.
constexpr auto AT_ONCE = milliseconds(100);

int master = -1, slave = -1;
std::atomic<bool> reading{true};
const char* where = "";

void say(const std::string& s) {
    const std::string line = s + "\n";
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
}

extern "C" void on_alarm(int) {
    say(std::string("hung: the wait (") + where + ") did not end");
    _exit(3);
}

// The child's terminal: a pseudo-terminal of rows x 80, whose output is read (and dropped) all
// the time, so that the program never waits to write; an alarm for a hang.
void take_terminal(int rows) {
    signal(SIGALRM, on_alarm);
    alarm(10);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        say("no pseudo-terminal");
        _exit(2);
    }
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    setenv("TERM", "xterm-256color", 1);
    std::thread([] {
        char buf[4096];
        while (reading) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && ::read(master, buf, sizeof buf) <= 0) return;
        }
    }).detach();
    plat::txt::open();
    plat::term::install();
}

// Runs f on another thread after the wait has begun. f calls mark_done right before the call
// that types the key or ends the input: the wait may end before that call has returned.
std::atomic<clk::rep> done_at{0};
void mark_done() { done_at = clk::now().time_since_epoch().count(); }
template <class F>
void later(F f) {
    std::thread([f] {
        std::this_thread::sleep_for(milliseconds(300));
        f();
    }).detach();
}
clk::time_point when_done() { return clk::time_point(clk::duration(done_at.load())); }

// The key case: a key typed 300 ms into a wait of 2 s ends the wait within AT_ONCE of being
// typed. Ends the child: 0 when it did.
[[noreturn]] void key_ends_wait() {
    take_terminal(50);
    plat::pump(0);
    plat::clear_keys();
    later([] {
        const char x = 'x';
        mark_done();
        ssize_t ignored = ::write(master, &x, 1);
        (void)ignored;
    });
    where = "keypressed_wait";
    const auto start = clk::now();
    bool got = false;
    while (!got && clk::now() - start < milliseconds(2 * LONG_WAIT_MS))
        got = plat::keypressed_wait(LONG_WAIT_MS);
    const auto end = clk::now();
    plat::term::restore();
    if (!got || plat::readkey() != 'x') {
        say("no key x after the wait");
        _exit(1);
    }
    const auto late = std::chrono::duration_cast<milliseconds>(end - when_done());
    if (late > AT_ONCE) {
        say("the wait ended " + std::to_string(late.count()) + " ms after the key");
        _exit(1);
    }
    say("the wait ended on the key");
    _exit(0);
}

// How the input ends.
enum class End { hangup, readable_nothing };

void end_input(End how) {
    if (how == End::hangup) {
        reading = false;
        std::this_thread::sleep_for(milliseconds(40));
        mark_done();
        close(master);
        return;
    }
    // A terminal put back into line mode by someone else, and its end-of-file character typed:
    // it reads as readable, and a read gives nothing.
    termios t;
    tcgetattr(slave, &t);
    t.c_lflag |= ICANON;
    tcsetattr(slave, TCSANOW, &t);
    const char eof = static_cast<char>(t.c_cc[VEOF]);
    mark_done();
    ssize_t ignored = ::write(master, &eof, 1);
    (void)ignored;
}

extern "C" void on_close(bool) {
    const auto late = std::chrono::duration_cast<milliseconds>(clk::now() - when_done());
    if (done_at == 0) {
        say(std::string("closed in ") + where + " before the input ended");
        _exit(1);
    }
    if (late > AT_ONCE) {
        say(std::string("closed in ") + where + " " + std::to_string(late.count()) +
            " ms after the input ended");
        _exit(1);
    }
    say(std::string("closed in ") + where);
}

// The ended-input case in one wait: the program ends (status 0, through the close handler) at
// once.
[[noreturn]] void input_ends(End how, const std::string& wait) {
    take_terminal(wait == "size" ? 24 : 50);
    plat::set_close_handler(on_close);
    if (wait != "size") plat::pump(0);
    static std::string name;
    name = wait;
    where = name.c_str();
    later([how] { end_input(how); });
    if (wait == "keypressed_wait") {
        plat::keypressed_wait(LONG_WAIT_MS);
    } else if (wait == "readkey") {
        plat::readkey();
    } else if (wait == "pump_until") {
        plat::pump_until(plat::deadline_clock::now() + milliseconds(LONG_WAIT_MS));
    } else if (wait == "size") {
        // The terminal is too small: the back end waits for it to grow.
        plat::pump(0);
    }
    // A wait that ran out without the close: the loop of a menu would wait again.
    for (int i = 0; i < 3; ++i) plat::keypressed_wait(LONG_WAIT_MS);
    say("still running after the input ended (" + wait + ")");
    _exit(1);
}

TEST(TermWait, KeyEndsALongWaitAtOnce) {
    EXPECT_EXIT(key_ends_wait(), ::testing::ExitedWithCode(0), "the wait ended on the key");
}

TEST(TermWait, EndedInputEndsEveryWaitAtOnce) {
    for (End how : {End::hangup, End::readable_nothing}) {
        for (const char* wait : {"keypressed_wait", "readkey", "pump_until", "size"}) {
            const std::string label =
                std::string(how == End::hangup ? "hang-up" : "readable, reads nothing") + ", " +
                wait;
            EXPECT_EXIT(input_ends(how, wait), ::testing::ExitedWithCode(0),
                        std::string("closed in ") + wait)
                << label;
        }
    }
}

}  // namespace
