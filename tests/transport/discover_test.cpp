// Finding a host: the datagrams parse only whole, an answer stays within its bound, and a host
// on 127.0.0.1 answers asks sent to it (never a broadcast here) at most a few a second.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "game/net/protocol.h"
#include "platform/net/cookie.h"
#include "platform/net/discover.h"
#include "platform/net/net.h"

namespace net = plat::net;
namespace discover = plat::net::discover;
using Clock = std::chrono::steady_clock;

namespace {

// Round-trips one ask, then damages it in length and in content. The nonce has eight different
// bytes, so a swapped or lost byte would show in the comparison.
TEST(Discover, AnAskParsesOnlyWhole) {
    const discover::Ask ask = discover::make_ask(0x0102030405060708ULL);
    uint64_t nonce = 0;
    ASSERT_TRUE(discover::parse_ask(ask.data(), ask.size(), nonce));
    EXPECT_EQ(nonce, 0x0102030405060708ULL);
    EXPECT_TRUE(net::cookie::ours(ask.data(), ask.size())) << "ENet never sees it";
    // One zero byte more than an ask: the parser must compare the exact length, not just check
    // that enough bytes came.
    uint8_t longer[discover::ASK_SIZE + 1] = {};
    std::copy(ask.begin(), ask.end(), longer);
    EXPECT_FALSE(discover::parse_ask(longer, sizeof longer, nonce));
    // Covers each shorter length, the empty datagram (n = 0) included.
    for (std::size_t n = 0; n < ask.size(); ++n)
        EXPECT_FALSE(discover::parse_ask(ask.data(), n, nonce)) << n << " bytes";
    // A byte off anywhere but the nonce: not an ask (the cookie exchange's ask neither).
    for (const std::size_t at : {0u, 5u, 6u, 7u, 16u, 31u}) {
        // A fresh copy each round, so exactly one byte differs from a good ask.
        discover::Ask bad = ask;
        bad[at] ^= 0x40;
        EXPECT_FALSE(discover::parse_ask(bad.data(), bad.size(), nonce)) << "byte " << at;
    }
    const net::cookie::Datagram c = net::cookie::make(net::cookie::Kind::ask, 0);
    EXPECT_FALSE(discover::parse_ask(c.data(), c.size(), nonce));
}

TEST(Discover, AnAnswerParsesOnlyWholeAndStaysWithinItsBound) {
    const discover::About about{"hoster", 2, "1.4.0", 3};
    uint8_t d[discover::MAX_ANSWER];
    // The return value is the length written into d, which can be less than MAX_ANSWER; the parses
    // below depend on it.
    const std::size_t n = discover::make_answer(77, about, d);
    uint64_t nonce = 0;
    discover::About got;
    ASSERT_TRUE(discover::parse_answer(d, n, nonce, got));
    EXPECT_EQ(nonce, 77u);
    EXPECT_EQ(got.name, "hoster");
    EXPECT_EQ(got.program, 2);
    EXPECT_EQ(got.version, "1.4.0");
    EXPECT_EQ(got.free_seats, 3);
    for (std::size_t k = 0; k < n; ++k)
        EXPECT_FALSE(discover::parse_answer(d, k, nonce, got)) << k << " bytes";
    uint8_t longer[discover::MAX_ANSWER + 1] = {};
    std::copy(d, d + n, longer);
    EXPECT_FALSE(discover::parse_answer(longer, n + 1, nonce, got)) << "a byte past its end";
    uint8_t bad[discover::MAX_ANSWER];
    std::copy(d, d + n, bad);
    // The name ends the datagram, so this turns "hoster" into "hoste" plus a newline while the
    // length stays right.
    bad[n - 1] = '\n';
    EXPECT_FALSE(discover::parse_answer(bad, n, nonce, got)) << "a name that cannot be shown";

    // Texts too long for the bound are cut short, the version first.
    const discover::About big{std::string(200, 'n'), 1, std::string(200, 'v'), 4};
    const std::size_t m = discover::make_answer(1, big, d);
    EXPECT_LE(m, discover::ASK_SIZE * discover::ANSWER_FACTOR);
    ASSERT_TRUE(discover::parse_answer(d, m, nonce, got));
    EXPECT_EQ(got.version, std::string(discover::MAX_VERSION, 'v'));
    // The version keeps MAX_VERSION characters and the name gets what is left of the m bytes after
    // 20 others, so a change to the layout must change this sum too.
    EXPECT_EQ(got.name, std::string(m - 18 - 2 - discover::MAX_VERSION, 'n'));
    EXPECT_GE(got.name.size(), netp::MAX_NAME) << "room for any name a host has";
    EXPECT_EQ(got.free_seats, 4);
}

// The host calls free_seats through set_about, so a test changes the reported number by setting
// this. It is shared by the tests and not reset between them.
uint8_t seats_now = 2;
uint8_t free_seats() { return seats_now; }

// A host on 127.0.0.1 with a plain socket that asks it.
class DiscoverHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Tries up to 50 ports in a row from 30000 to 59999, starting at one derived from the
        // process id: id 5000 gives 55000, then 55001. The loop ends with port holding the one
        // that worked.
        for (int i = 0; i < 50 && !net::running(); ++i) {
            port = static_cast<uint16_t>(30000 + (getpid() * 11 + i) % 30000);
            net::listen("127.0.0.1", port, error);
        }
        ASSERT_TRUE(net::running()) << error;
        // Non-blocking, because host and asker share one thread: a recv that waited would keep the
        // host from being serviced.
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed early, with fd still -1.
        if (fd >= 0) close(fd);
        net::close_all(0, 0);
    }
    void ask(uint64_t nonce) {
        const discover::Ask a = discover::make_ask(nonce);
        sendto(fd, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The answers that come within ms, the host serviced meanwhile: how many, and the last.
    int answers(int ms, discover::About& last, uint64_t& nonce, std::size_t& largest) {
        int got = 0;
        // Runs the full time even after an answer came, so a surplus answer is counted too.
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            net::service();
            uint8_t d[512];
            ssize_t n;
            while ((n = recv(fd, d, sizeof d, 0)) > 0) {
                // Measured before parsing, so the size bound also covers datagrams that are no
                // valid answer.
                largest = std::max(largest, static_cast<std::size_t>(n));
                got += discover::parse_answer(d, static_cast<std::size_t>(n), nonce, last);
            }
            // Sleeps until the host has input, at most 5 ms; an answer sent by service is read on
            // the next round.
            pollfd p{net::socket_fd(), POLLIN, 0};
            poll(&p, 1, 5);
        }
        return got;
    }

    uint16_t port = 0;
    int fd = -1;
    sockaddr_in to{};
};

TEST_F(DiscoverHost, AnsweredOnlyOnceTheSessionSaysWhatToAnswer) {
    discover::About last;
    uint64_t nonce = 0;
    std::size_t largest = 0;
    // The 200 ms of servicing below let the host take this ask and drop it; nonce 42 later shows
    // that the single answer belongs to the second ask.
    ask(1);
    EXPECT_EQ(answers(200, last, nonce, largest), 0) << "no answer before set_about";
    net::set_about({"hoster", 1, "1.4.0", 0}, free_seats);
    // Set after set_about, so the 3 can come neither from the 0 given there nor from an earlier
    // call.
    seats_now = 3;
    ask(42);
    ASSERT_EQ(answers(500, last, nonce, largest), 1);
    EXPECT_EQ(nonce, 42u);
    EXPECT_EQ(last.name, "hoster");
    EXPECT_EQ(last.free_seats, 3) << "the seats free when the ask came";
}

TEST_F(DiscoverHost, AFloodOfAsksGetsAFewSmallAnswersASecond) {
    net::set_about({std::string(40, 'h'), 1, "1.4.0", 0}, free_seats);
    constexpr int ASKED = 200;
    // All asks are sent before the host is serviced again, so it meets them as one burst.
    for (int i = 0; i < ASKED; ++i) ask(static_cast<uint64_t>(i));
    discover::About last;
    uint64_t nonce = 0;
    std::size_t largest = 0;
    // A window of 300 ms touches at most two clock seconds, hence twice the limit below.
    const int got = answers(300, last, nonce, largest);
    EXPECT_GE(got, 1);
    // The asks may straddle the turn of a second.
    EXPECT_LE(got, 2 * discover::ANSWERS_PER_SECOND);
    EXPECT_LE(largest, discover::ASK_SIZE * discover::ANSWER_FACTOR);
}

}  // namespace
