// What a host serves to browsers on its TCP port, over a real socket on 127.0.0.1: the site's
// own files only, the marker, coiltxt's page, and a WebSocket whose messages reach the game
// as any peer's do, and back.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "game/net/protocol.h"
#include "game/net/website.h"
#include "platform/net/net.h"
#include "tests/support/tempdir.h"

namespace net = plat::net;

namespace {

// The zeroed address leaves the port at 0, so bind makes the kernel pick an unused one and
// getsockname reads it back. The socket is closed before the return, so that the host can listen
// on that port itself.
uint16_t free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

// The 5 s receive timeout bounds each read: on a host that stays silent, read returns -1 and the
// caller's loop ends instead of hanging the test.
int dial(uint16_t port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    timeval t{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return s;
}

// Everything the host sends until it closes (or 5 s pass).
std::string ask(uint16_t port, const std::string& request) {
    // This blocks in read and never calls net::service, so the tests count on the host answering
    // plain HTTP without help from this thread. Only events need wait_events.
    const int s = dial(port);
    EXPECT_EQ(write(s, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = read(s, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    close(s);
    return got;
}

// Connection: close asks the host to hang up after its answer. That is what ends the loop in ask
// at once, rather than after the receive timeout.
std::string get(uint16_t port, const std::string& path) {
    return ask(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                         "\r\nConnection: close\r\n\r\n");
}

std::string status_of(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
std::string body_of(const std::string& answer) {
    const std::size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? "" : answer.substr(at + 4);
}

std::string upgrade(uint16_t port, const std::string& origin) {
    return "GET /coil-socket HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
           "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: " +
           origin + "\r\n\r\n";
}

// A client's binary message, masked as a browser sends it.
std::string frame(const std::string& payload) {
    // 0x82 marks a final binary frame. The second byte holds the mask bit and a 7-bit length, so
    // the payload may have at most 125 bytes: 126 and 127 announce a longer length field, which is
    // not written here. The 6 bytes of "\x01hello" give 0x86.
    std::string f = {'\x82', static_cast<char>(0x80 | payload.size())};
    const char mask[4] = {1, 2, 3, 4};
    f.append(mask, 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        f += static_cast<char>(payload[i] ^ mask[i % 4]);
    return f;
}

// Both lists grow together in record, so messages[i] holds the bytes of events[i], as a string of
// its own. They are globals because the handler is a plain function.
std::vector<net::Event> events;
std::vector<std::string> messages;
void record(const net::Event& e) {
    events.push_back(e);
    messages.emplace_back(e.bytes);
}

// Services the transport, as the wait point does, until n events have come or 5 s pass.
bool wait_events(std::size_t n) {
    // n counts all events since SetUp, not new ones: after the first has come, wait_events(2)
    // waits for one more. The poll gives up after 100 ms, so the transport is serviced and the
    // deadline checked even while the socket is quiet.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (events.size() < n && std::chrono::steady_clock::now() < end) {
        pollfd p{net::socket_fd(), POLLIN, 0};
        poll(&p, 1, 100);
        net::service();
    }
    return events.size() >= n;
}

class Website : public ::testing::Test {
protected:
    // The event lists outlive a test, so they are emptied here; otherwise wait_events would count
    // the events of the test before.
    void SetUp() override {
        events.clear();
        messages.clear();
        port = free_port();
        net::set_handler(record);
    }
    // text_build is a global that one test sets. Clearing it here keeps the next test from running
    // as coiltxt.
    void TearDown() override {
        net::close_all(netp::R_HOST_ENDED, 500);
        text_build = false;
    }
    void serve(const net::Site& site) {
        std::string error;
        ASSERT_TRUE(net::listen_web("127.0.0.1", port, site, error)) << error;
    }
    TempDir dir;
    uint16_t port = 0;
};

}  // namespace

TEST_F(Website, CoiltxtAnswersEveryAddressWithHowToJoin) {
    text_build = true;
    const net::Site site = netplay::web_site("10.0.0.5", 7400);
    EXPECT_TRUE(site.folder.empty());
    EXPECT_NE(site.page.find("coiltxt --join 10.0.0.5:7400"), std::string::npos);
    EXPECT_NE(site.page.find("coilgfx rules only"), std::string::npos);
    serve(site);
    // With a page and no folder, the path does not matter: the root, a file name, the marker's
    // address and a path with dots in it all get the same page.
    for (const char* path : {"/", "/index.html", "/coil-host", "/x/../y"}) {
        const std::string a = get(port, path);
        EXPECT_EQ(status_of(a), "HTTP/1.1 200 OK") << path;
        EXPECT_EQ(body_of(a), site.page) << path;
    }
    // No WebSocket on a host that a browser cannot join.
    const std::string a = ask(port, upgrade(port, "http://127.0.0.1:" + std::to_string(port)));
    EXPECT_EQ(a.find("101"), std::string::npos) << a;
}

TEST_F(Website, OnlyTheSitesOwnFilesAreServed) {
    std::filesystem::create_directory("site");
    std::filesystem::create_directory("site/sub");
    // Each file holds its own path as its text. sw.js and sub/a.txt do exist on disk, so their 404
    // below shows that the host chooses what it serves and does not merely fail to find them.
    for (const char* f : {"site/index.html", "site/coilweb.wasm", "site/sw.js", "site/sub/a.txt"})
        std::ofstream(f) << f;
    // This lies beside the site's folder, not in it. Its content is the word that every answer
    // below is searched for, so a path that climbs out of the folder would show.
    std::ofstream("secret.txt") << "secret";
    net::Site site;
    site.folder = std::filesystem::absolute("site").string();
    site.marker = "{\"program\":\"coilgfx\"}";
    serve(site);
    struct Case {
        const char* path;
        const char* status;
        const char* type;  // the start of its content type, or nullptr
    };
    // The query after index.html is ignored when the file is looked up. /coil-host is no file: its
    // body is site.marker. The last two paths try to climb out, once with plain dots and once with
    // percent-encoded ones.
    const Case cases[] = {
        {"/", "HTTP/1.1 200 OK", "text/html"},
        {"/index.html?v=2", "HTTP/1.1 200 OK", "text/html"},
        {"/coilweb.wasm", "HTTP/1.1 200 OK", "application/wasm"},
        {"/coil-host", "HTTP/1.1 200 OK", "application/json"},
        {"/sw.js", "HTTP/1.1 404 Not Found", nullptr},
        {"/sub/a.txt", "HTTP/1.1 404 Not Found", nullptr},
        {"/sub", "HTTP/1.1 404 Not Found", nullptr},
        {"/../secret.txt", "HTTP/1.1 404 Not Found", nullptr},
        {"/%2e%2e/secret.txt", "HTTP/1.1 404 Not Found", nullptr},
    };
    for (const Case& c : cases) {
        const std::string a = get(port, c.path);
        EXPECT_EQ(status_of(a), c.status) << c.path;
        // Refusals must carry this header too, not only the files served.
        EXPECT_NE(a.find("cache-control: no-cache"), std::string::npos) << c.path;
        if (c.type) {
            EXPECT_NE(a.find(std::string("content-type: ") + c.type), std::string::npos) << a;
        }
        // The 404 for /../secret.txt has to pass this as well, so an answer may not repeat the
        // path asked for.
        EXPECT_EQ(a.find("secret"), std::string::npos) << c.path;
    }
    EXPECT_EQ(body_of(get(port, "/coil-host")), site.marker);
    const std::string post =
        ask(port, "POST /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n"
                  "Connection: close\r\n\r\nabc");
    EXPECT_EQ(status_of(post), "HTTP/1.1 405 Method Not Allowed");
}

TEST_F(Website, AWebSocketIsAPeerLikeAnyOther) {
    std::filesystem::create_directory("site");
    std::ofstream("site/index.html") << "page";
    net::Site site;
    site.folder = std::filesystem::absolute("site").string();
    site.data = netp::connect_data(netp::PROGRAM_GFX);
    serve(site);
    const std::string own = "http://127.0.0.1:" + std::to_string(port);
    // The refused upgrade must leave no event behind either, since events[0] below is taken to be
    // the client that is let in.
    EXPECT_EQ(ask(port, upgrade(port, "http://elsewhere.example")).find("101"), std::string::npos);

    const int s = dial(port);
    const std::string up = upgrade(port, own);
    ASSERT_EQ(write(s, up.data(), up.size()), static_cast<ssize_t>(up.size()));
    char buf[1024];
    // Nothing is sent to the peer until later, so this read can hold only the handshake's answer
    // and no frame bytes that the check at the end would miss.
    const ssize_t n = read(s, buf, sizeof buf);
    ASSERT_GT(n, 0);
    ASSERT_EQ(std::string(buf, static_cast<std::size_t>(n)).find("HTTP/1.1 101"), 0u);
    ASSERT_TRUE(wait_events(1));
    EXPECT_EQ(events[0].kind, net::EventKind::came);
    const int peer = events[0].peer;
    // Browsers get peer numbers from ENET_PEERS up to MAX_PEERS - 1, above those of the ENet
    // peers, so one number is enough to tell the two kinds apart.
    EXPECT_GE(peer, net::ENET_PEERS);
    EXPECT_LT(peer, net::MAX_PEERS);
    // The upgrade request carries no connect data of its own; the event reports the site's
    // instead.
    EXPECT_EQ(events[0].data, site.data);
    EXPECT_EQ(net::address_of(peer).rfind("web 127.0.0.1:", 0), 0u);

    const std::string hello = frame("\x01hello");
    ASSERT_EQ(write(s, hello.data(), hello.size()), static_cast<ssize_t>(hello.size()));
    ASSERT_TRUE(wait_events(2));
    EXPECT_EQ(events[1].kind, net::EventKind::message);
    EXPECT_EQ(messages[1], "\x01hello");

    // Back to the client, then the end with a reason: the close code is 4000 + the reason.
    net::send(peer, "\x10welcome");
    net::disconnect(peer, netp::R_REFUSED);
    std::string got;
    // 14 bytes are the whole exchange: a 2-byte header and 8 bytes of message, then a 2-byte
    // header and the 2-byte close code. TCP may deliver them in pieces, hence the loop.
    for (ssize_t k; got.size() < 14 && (k = read(s, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(k));
    ASSERT_GE(got.size(), 14u);
    EXPECT_EQ(got.substr(0, 10), std::string("\x82\x08\x10welcome", 10));
    EXPECT_EQ(static_cast<uint8_t>(got[10]), 0x88);
    // The close code stands high byte first, after the close frame's two header bytes at 10 and
    // 11.
    EXPECT_EQ((static_cast<uint8_t>(got[12]) << 8 | static_cast<uint8_t>(got[13])),
              4000 + netp::R_REFUSED);
    close(s);
    ASSERT_TRUE(wait_events(3));
    EXPECT_EQ(events[2].kind, net::EventKind::went);
    EXPECT_EQ(events[2].peer, peer);
}

TEST_F(Website, AClientThatCannotKeepUpIsCutOff) {
    std::filesystem::create_directory("site");
    std::ofstream("site/index.html") << "page";
    net::Site site;
    site.folder = std::filesystem::absolute("site").string();
    serve(site);
    // A client with a small window that reads nothing after its handshake.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // The buffer has to be set before connect for the small window to hold from the start of the
    // connection, which is why dial is not used here.
    const int small = 4096;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string up = upgrade(port, "http://127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(write(s, up.data(), up.size()), static_cast<ssize_t>(up.size()));
    ASSERT_TRUE(wait_events(1));
    const int peer = events[0].peer;
    // Far more than the socket's buffers and the queue's cap hold.
    const std::string big(15 * 1024, 'x');
    // 600 messages of 15 KiB make about 8.8 MiB, and the client reads none of it.
    for (int i = 0; i < 600; ++i) net::send(peer, big);
    ASSERT_TRUE(wait_events(2)) << "the slow client was kept";
    EXPECT_EQ(events[1].kind, net::EventKind::went);
    // Closed only after the went event has been seen, so the end must have come from the host and
    // not from the client leaving.
    close(s);
}
