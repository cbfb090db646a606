// ENet's side of the transport as a host on 127.0.0.1, against clients made here of ENet's own
// calls and plain sockets: they speak the first exchange or leave it out, and finish ENet's
// handshake or never do.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/cookie.h"
#include "platform/net/net.h"
#include "platform/net/side.h"

namespace net = plat::net;
namespace cookie = plat::net::cookie;
using Clock = std::chrono::steady_clock;

namespace {

// What the host handed on.
struct Seen {
    int came = 0, went = 0;
    std::vector<uint32_t> came_from;  // the port of each peer that came
};
Seen seen;

void on_event(const net::Event& e) {
    if (e.kind == net::EventKind::came) {
        ++seen.came;
        const std::string a = net::address_of(e.peer);
        seen.came_from.push_back(static_cast<uint32_t>(std::stoul(a.substr(a.rfind(':') + 1))));
    }
    if (e.kind == net::EventKind::went) ++seen.went;
}

uint32_t ip(const char* a) {
    in_addr v{};
    inet_pton(AF_INET, a, &v);
    return v.s_addr;
}

// A client of ENet's own calls on an address of 127.0.0.0/8, which speaks the first exchange
// only when told to.
struct Client {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    ENetAddress to{};

    Client(const char* from, uint16_t port) {
        ENetAddress a{};
        enet_address_set_host_ip(&a, from);
        host = enet_host_create(&a, 1, 1, 0, 0);
        EXPECT_NE(host, nullptr) << from;
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
    }
    ~Client() {
        if (host) enet_host_destroy(host);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    uint16_t port() const { return host->address.port; }
    void send(cookie::Kind kind, uint64_t value) {
        cookie::Datagram d = cookie::make(kind, value);
        ENetBuffer b{d.data(), d.size()};
        enet_socket_send(host->socket, &to, &b, 1);
    }
    // The host's cookie for this client's ask; 0 when none came.
    uint64_t ask();
    void connect() {
        peer = enet_host_connect(host, &to, 1, 7);
        enet_host_flush(host);
    }
    // Takes what came: ENet's handshake is answered from here on.
    void service() {
        ENetEvent e;
        while (enet_host_service(host, &e, 0) > 0)
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    bool connected() const { return peer && peer->state == ENET_PEER_STATE_CONNECTED; }
};

// Services the host (and more) until done says so or ms have passed.
bool until(int ms, const std::function<bool()>& done, const std::function<void()>& also = {}) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        net::service();
        if (also) also();
        if (done()) return true;
        pollfd p{net::socket_fd(), POLLIN, 0};
        poll(&p, 1, 5);
    }
    return false;
}

uint64_t Client::ask() {
    send(cookie::Kind::ask, 0);
    uint64_t value = 0;
    until(1000, [&] {
        uint8_t buf[64];
        ENetBuffer b{buf, sizeof buf};
        ENetAddress from{};
        cookie::Kind kind;
        const int n = enet_socket_receive(host->socket, &from, &b, 1);
        return n > 0 && cookie::parse(buf, static_cast<std::size_t>(n), kind, value) &&
               kind == cookie::Kind::cookie;
    });
    return value;
}

class EnetHost : public ::testing::Test {
protected:
    void SetUp() override {
        seen = Seen{};
        std::string error;
        // A port of this process's own, the next one where that is taken.
        for (int i = 0; i < 50 && !net::running(); ++i) {
            port = static_cast<uint16_t>(30000 + (getpid() * 7 + i) % 30000);
            net::listen("127.0.0.1", port, error);
        }
        ASSERT_TRUE(net::running()) << error;
        net::set_handler(on_event);
    }
    void TearDown() override { net::close_all(0, 0); }

    // A client from that address that speaks the exchange and connects, and finishes the
    // handshake only when answering.
    std::unique_ptr<Client> proved(const char* from, bool answering) {
        auto c = std::make_unique<Client>(from, port);
        c->send(cookie::Kind::echo, c->ask());
        if (answering) {
            c->connect();
            return c;
        }
        // The host has taken the connect: one datagram more than it had.
        const uint64_t before = net::traffic().received_datagrams;
        c->connect();
        until(1000, [&] { return net::traffic().received_datagrams > before; });
        return c;
    }

    uint16_t port = 0;
};

TEST_F(EnetHost, AConnectGetsAPeerOnlyAfterItsAddressAndPortEchoedAValidCookie) {
    enum class Echo { none, valid, wrong_bits, other_port, expired };
    struct Case {
        const char* name;
        Echo echo;
        bool gets_peer;
    } cases[] = {
        {"no exchange", Echo::none, false},
        {"its own cookie", Echo::valid, true},
        {"a cookie with a bit changed", Echo::wrong_bits, false},
        // A blind sender that spoofs this address cannot read the cookie sent to it.
        {"the cookie of another port", Echo::other_port, false},
        {"a cookie of two slots ago", Echo::expired, false},
    };
    for (const Case& k : cases) {
        Client c("127.0.0.2", port);
        const uint64_t now = net::enet::clock_ms();
        const uint64_t own = net::enet::cookie_at(ip("127.0.0.2"), c.port(), now);
        switch (k.echo) {
        case Echo::none: break;
        case Echo::valid: c.send(cookie::Kind::echo, c.ask()); break;
        case Echo::wrong_bits: c.send(cookie::Kind::echo, c.ask() ^ 1); break;
        case Echo::other_port:
            c.send(cookie::Kind::echo,
                   net::enet::cookie_at(ip("127.0.0.2"), static_cast<uint16_t>(c.port() + 1), now));
            break;
        case Echo::expired:
            c.send(cookie::Kind::echo,
                   net::enet::cookie_at(ip("127.0.0.2"), c.port(), now - 2 * cookie::SLOT_MS));
            break;
        }
        if (k.echo == Echo::valid) {
            const uint64_t asked = c.ask();
            const uint64_t later = net::enet::cookie_at(ip("127.0.0.2"), c.port(), now + 100);
            EXPECT_TRUE(asked == own || asked == later) << "the host's cookie is the address's";
        }
        c.connect();
        const int came = seen.came;
        // ENet answers a connect it takes at once; without the proof nothing comes back.
        const bool got = until(
            1000, [&] { return seen.came > came; }, [&] { c.service(); });
        EXPECT_EQ(got, k.gets_peer) << k.name;
        EXPECT_EQ(c.connected(), k.gets_peer) << k.name;
        if (!k.gets_peer) {
            EXPECT_EQ(net::enet::half_open(), 0) << k.name;
        }
    }
}

TEST_F(EnetHost, BeforeItsProofASenderGetsAtMostOneDatagramNoLargerForEachItSent) {
    // A plain socket: asks, ENet connects without the exchange, echoes of nothing, and
    // datagrams of the exchange that are cut short.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = ip("127.0.0.3");
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = ip("127.0.0.1");
    std::vector<std::string> kinds;
    const cookie::Datagram ask = cookie::make(cookie::Kind::ask, 0);
    const cookie::Datagram echo = cookie::make(cookie::Kind::echo, 12345);
    kinds.emplace_back(ask.begin(), ask.end());
    kinds.emplace_back(echo.begin(), echo.end());
    kinds.emplace_back(ask.begin(), ask.begin() + 10);
    // ENet's connect as a client's first datagram carries it: header, command, body.
    std::string connect("\x8f\xff\0\0\x82\xff\0\x01\0\0\xff\xff", 12);
    connect.resize(48, '\0');
    connect[23] = 1;  // one channel
    kinds.push_back(connect);
    const net::Traffic before = net::traffic();
    std::size_t sent = 0, got = 0, got_bytes = 0;
    for (int i = 0; i < 50; ++i)
        for (const std::string& d : kinds) {
            sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            ++sent;
        }
    until(500, [&] {
        char buf[2048];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
            ++got, got_bytes += static_cast<std::size_t>(n);
        return net::traffic().received_datagrams - before.received_datagrams >= sent;
    });
    close(fd);
    const net::Traffic after = net::traffic();
    EXPECT_EQ(after.received_datagrams - before.received_datagrams, sent);
    EXPECT_EQ(got, 50u) << "one cookie for each whole ask, nothing else";
    EXPECT_LE(got_bytes, 50 * cookie::SIZE);
    EXPECT_LE(after.sent_bytes - before.sent_bytes, after.received_bytes - before.received_bytes);
    EXPECT_EQ(seen.came, 0);
    EXPECT_EQ(net::enet::half_open(), 0);
}

TEST_F(EnetHost, OneAddressGetsAtMostItsPeersAndOthersStillGetIn) {
    // One after the other, as players join.
    std::vector<std::unique_ptr<Client>> clients;
    auto all = [&] {
        for (auto& c : clients) c->service();
    };
    for (int i = 1; i <= net::ENET_PER_ADDRESS; ++i) {
        clients.push_back(proved("127.0.0.5", true));
        EXPECT_TRUE(until(
            2000, [&] { return seen.came == i; }, all))
            << i;
    }
    // The one too many gets no answer from ENet, however long it waits for one.
    clients.push_back(proved("127.0.0.5", true));
    EXPECT_FALSE(until(
        500, [&] { return seen.came > net::ENET_PER_ADDRESS; }, all));
    EXPECT_FALSE(clients.back()->connected());
    clients.push_back(proved("127.0.0.6", true));
    EXPECT_TRUE(until(
        2000, [&] { return seen.came == net::ENET_PER_ADDRESS + 1; }, all));
    EXPECT_TRUE(clients.back()->connected());
}

TEST_F(EnetHost, HalfOpenPeersBeyondTheirCapsAreDroppedOldestFirst) {
    // From one address: the third drops the first.
    std::vector<std::unique_ptr<Client>> one;
    for (int i = 0; i < net::HALF_OPEN_PER_ADDRESS + 1; ++i)
        one.push_back(proved("127.0.0.7", false));
    EXPECT_EQ(net::enet::half_open(), net::HALF_OPEN_PER_ADDRESS);
    // In all: from addresses of their own, those beyond the cap drop the oldest.
    std::vector<std::unique_ptr<Client>> many;
    for (int i = 0; i < net::HALF_OPEN_MAX; ++i) {
        const std::string a = "127.0.1." + std::to_string(10 + i);
        many.push_back(proved(a.c_str(), false));
        EXPECT_LE(net::enet::half_open(), net::HALF_OPEN_MAX);
    }
    EXPECT_EQ(net::enet::half_open(), net::HALF_OPEN_MAX);
    // Once they answer, only those still half-open get in: the newest HALF_OPEN_MAX.
    auto answer = [&] {
        for (auto& c : one) c->service();
        for (auto& c : many) c->service();
    };
    EXPECT_TRUE(until(
        2000, [&] { return seen.came == net::HALF_OPEN_MAX; }, answer));
    EXPECT_FALSE(until(
        300, [&] { return seen.came > net::HALF_OPEN_MAX; }, answer));
    std::vector<uint32_t> newest;
    for (auto& c : many) newest.push_back(c->port());
    std::sort(newest.begin(), newest.end());
    std::sort(seen.came_from.begin(), seen.came_from.end());
    EXPECT_EQ(seen.came_from, newest);
}

TEST_F(EnetHost, AHalfOpenPeerIsDroppedSoonAndAFriendStillGetsIn) {
    auto stalled = proved("127.0.0.8", false);
    ASSERT_EQ(net::enet::half_open(), 1);
    const auto t0 = Clock::now();
    EXPECT_TRUE(until(static_cast<int>(net::HALF_OPEN_TIMEOUT_MS) + 1000,
                      [] { return net::enet::half_open() == 0; }));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    // Well before the timeouts of a connected peer.
    EXPECT_LT(ms, net::TIMEOUT_MIN_MS);
    // Answering now is too late.
    EXPECT_FALSE(until(
        300, [] { return seen.came > 0; }, [&] { stalled->service(); }));
    auto friend_ = proved("127.0.0.8", true);
    EXPECT_TRUE(until(
        2000, [] { return seen.came == 1; }, [&] { friend_->service(); }));
}

TEST(Cookie, DatagramsOfTheExchangeParseOnlyWhole) {
    const cookie::Datagram d = cookie::make(cookie::Kind::echo, 0x0102030405060708ULL);
    cookie::Kind kind;
    uint64_t value = 0;
    ASSERT_TRUE(cookie::parse(d.data(), d.size(), kind, value));
    EXPECT_EQ(kind, cookie::Kind::echo);
    EXPECT_EQ(value, 0x0102030405060708ULL);
    EXPECT_FALSE(cookie::parse(d.data(), d.size() - 1, kind, value));
    cookie::Datagram bad = d;
    bad[6] = 'X';
    EXPECT_FALSE(cookie::parse(bad.data(), bad.size(), kind, value));
    EXPECT_TRUE(cookie::ours(bad.data(), bad.size())) << "still ours: ENet never sees it";
    // The magic reads to ENet as a compressed datagram for no peer, which it drops.
    EXPECT_EQ((d[0] << 8 | d[1]) & 0x4FFF, 0x4FFF);
}

TEST(Cookie, ItDependsOnTheKeyTheAddressThePortAndTheSlot) {
    cookie::Key key{};
    key[0] = 1;
    cookie::Key other = key;
    other[15] = 1;
    const uint32_t a = ip("10.0.0.1");
    const uint64_t c = cookie::of(key, a, 7373, 100);
    EXPECT_NE(c, cookie::of(other, a, 7373, 100));
    EXPECT_NE(c, cookie::of(key, ip("10.0.0.2"), 7373, 100));
    EXPECT_NE(c, cookie::of(key, a, 7374, 100));
    EXPECT_NE(c, cookie::of(key, a, 7373, 101));
    const uint64_t at = 100 * cookie::SLOT_MS;
    EXPECT_TRUE(cookie::valid(key, a, 7373, c, at));
    EXPECT_TRUE(cookie::valid(key, a, 7373, c, at + 2 * cookie::SLOT_MS - 1));
    EXPECT_FALSE(cookie::valid(key, a, 7373, c, at + 2 * cookie::SLOT_MS));
    EXPECT_FALSE(cookie::valid(key, a, 7373, c, at - 1));
}

}  // namespace

namespace {

// A plain socket on 127.0.0.1 in the host's place, for the connecting side.
struct FakeHost {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    uint16_t port = 0;
    sockaddr_in client{};

    FakeHost() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = ip("127.0.0.1");
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~FakeHost() { close(fd); }
    // The next datagram the client sent, servicing the client meanwhile; empty after ms.
    std::string next(int ms) {
        std::string d;
        until(ms, [&] {
            char buf[2048];
            socklen_t n = sizeof client;
            const ssize_t got =
                recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&client), &n);
            if (got > 0) d.assign(buf, static_cast<std::size_t>(got));
            return got > 0;
        });
        return d;
    }
    void send(const cookie::Datagram& d) {
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
    }
};

cookie::Kind kind_of(const std::string& d) {
    cookie::Kind k{};
    uint64_t v = 0;
    EXPECT_TRUE(cookie::parse(reinterpret_cast<const uint8_t*>(d.data()), d.size(), k, v));
    return k;
}

class EnetClient : public ::testing::Test {
protected:
    void SetUp() override {
        seen = Seen{};
        net::set_handler(on_event);
    }
    void TearDown() override { net::close_all(0, 0); }
};

TEST_F(EnetClient, AsksEchoesTheCookieAndOnlyThenConnects) {
    FakeHost h;
    std::string error;
    ASSERT_TRUE(net::connect("127.0.0.1", h.port, 7, error)) << error;
    const std::string ask = h.next(1000);
    ASSERT_EQ(ask.size(), cookie::SIZE);
    EXPECT_EQ(kind_of(ask), cookie::Kind::ask);
    // Unanswered, the ask comes again.
    EXPECT_EQ(kind_of(h.next(1000)), cookie::Kind::ask);
    h.send(cookie::make(cookie::Kind::cookie, 0xC0FFEE));
    std::string echo;
    while ((echo = h.next(1000)).size() == cookie::SIZE && kind_of(echo) == cookie::Kind::ask) {}
    ASSERT_EQ(echo.size(), cookie::SIZE);
    EXPECT_EQ(kind_of(echo), cookie::Kind::echo);
    EXPECT_EQ(echo, std::string(reinterpret_cast<const char*>(
                                    cookie::make(cookie::Kind::echo, 0xC0FFEE).data()),
                                cookie::SIZE));
    // Then ENet's connect, for no peer of the host yet.
    const std::string connect = h.next(1000);
    ASSERT_GE(connect.size(), 2u);
    EXPECT_FALSE(cookie::ours(reinterpret_cast<const uint8_t*>(connect.data()), connect.size()));
    EXPECT_EQ((static_cast<uint8_t>(connect[0]) << 8 | static_cast<uint8_t>(connect[1])) & 0x0FFF,
              0x0FFF);
}

TEST_F(EnetClient, WithoutACookieTheConnectionIsGoneAfterTheTimeout) {
    FakeHost h;
    std::string error;
    const auto t0 = Clock::now();
    ASSERT_TRUE(net::connect("127.0.0.1", h.port, 7, error)) << error;
    int asks = 0;
    EXPECT_TRUE(until(static_cast<int>(net::TIMEOUT_MAX_MS) + 5000, [&] {
        char buf[64];
        while (recv(h.fd, buf, sizeof buf, 0) == static_cast<ssize_t>(cookie::SIZE)) ++asks;
        return seen.went == 1;
    }));
    // Not at once: it waited out most of the timeout (the client counts in whole ms of a clock
    // of its own, so the bound leaves room).
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(net::TIMEOUT_MAX_MS / 2));
    EXPECT_EQ(seen.came, 0);
    // Asked again, not without end.
    EXPECT_GT(asks, 2);
    EXPECT_LE(asks, static_cast<int>(net::TIMEOUT_MAX_MS / 300) + 2);
}

}  // namespace
