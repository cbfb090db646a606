// The browsers' transport over 127.0.0.1, as a browser and an attacker see it: which WebSocket
// handshakes are taken (Host and Origin), which files are served, frames a client must not
// send, a browser that cannot keep up, and the pings of an idle one.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/net.h"
#include "tests/support/tempdir.h"

namespace net = plat::net;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// What the game's side heard, for the handler, which is a plain function.
struct Heard {
    int came = 0, went = 0;
    int peer = -1;  // the last peer that came
};
Heard heard;

void on_event(const net::Event& e) {
    if (e.kind == net::EventKind::came) {
        ++heard.came;
        heard.peer = e.peer;
    } else if (e.kind == net::EventKind::went) {
        ++heard.went;
    }
}

// A TCP port free for both UDP and TCP on 127.0.0.1 just now.
uint16_t free_port() {
    for (int tries = 0; tries < 20; ++tries) {
        const int t = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        bind(t, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(t, reinterpret_cast<sockaddr*>(&a), &n);
        const int u = socket(AF_INET, SOCK_DGRAM, 0);
        const bool ok = bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(t);
        close(u);
        if (ok) return ntohs(a.sin_port);
    }
    return 0;
}

// A raw client of the host's TCP port.
class Client {
public:
    // From source, an address of the loopback network.
    explicit Client(uint16_t port, const char* source = nullptr) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        if (source) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            inet_pton(AF_INET, source, &from.sin_addr);
            bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Client() {
        if (fd_ >= 0) close(fd_);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    int fd() const { return fd_; }

    void put(const std::string& bytes) const {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // n bytes, or none when the connection ends or the time is up.
    std::optional<std::string> take(std::size_t n, Clock::time_point deadline) {
        while (buf_.size() < n) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) return std::nullopt;
            buf_.append(chunk, static_cast<std::size_t>(got));
        }
        std::string out = buf_.substr(0, n);
        buf_.erase(0, n);
        return out;
    }
    // The status of an answer's first line (its head read whole), 0 for none.
    int status(Clock::time_point deadline) {
        std::string head;
        while (!head.ends_with("\r\n\r\n")) {
            const auto c = take(1, deadline);
            if (!c) return 0;
            head += *c;
        }
        return std::atoi(head.c_str() + head.find(' ') + 1);
    }

private:
    int fd_ = -1;
    std::string buf_;
};

Clock::time_point in_s(double s) {
    return Clock::now() + std::chrono::milliseconds(static_cast<int>(s * 1000));
}

// A client's frame, masked as a client's must be.
std::string frame(int opcode, const std::string& payload) {
    std::string f(1, static_cast<char>(0x80 | opcode));
    if (payload.size() < 126) {
        f += static_cast<char>(0x80 | payload.size());
    } else {
        f += static_cast<char>(0x80 | 126);
        f += static_cast<char>(payload.size() >> 8);
        f += static_cast<char>(payload.size() & 0xff);
    }
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    f.append(key, 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        f += static_cast<char>(payload[i] ^ key[i % 4]);
    return f;
}

// The same unmasked, as only a server may send it.
std::string unmasked(int opcode, const std::string& payload) {
    return std::string{static_cast<char>(0x80 | opcode), static_cast<char>(payload.size())} +
           payload;
}

struct Frame {
    int opcode;
    std::string payload;
};

std::optional<Frame> read_frame(Client& c, Clock::time_point deadline) {
    const auto h = c.take(2, deadline);
    if (!h) return std::nullopt;
    std::size_t n = static_cast<unsigned char>((*h)[1]) & 0x7f;
    if (n >= 126) {
        const auto ext = c.take(n == 126 ? 2 : 8, deadline);
        if (!ext) return std::nullopt;
        n = 0;
        for (const char b : *ext) n = n << 8 | static_cast<unsigned char>(b);
    }
    const auto body = c.take(n, deadline);
    if (!body) return std::nullopt;
    return Frame{static_cast<unsigned char>((*h)[0]) & 0x0f, *body};
}

// The code of the host's close frame, once the connection ends; -1 when it stays open past the
// deadline, 0 when it ends without one. Pings are answered when told.
int close_code(Client& c, Clock::time_point deadline, bool pong = false) {
    int code = 0;
    while (const auto f = read_frame(c, deadline)) {
        if (f->opcode == 8 && f->payload.size() >= 2)
            code = static_cast<unsigned char>(f->payload[0]) << 8 |
                   static_cast<unsigned char>(f->payload[1]);
        if (f->opcode == 9 && pong) c.put(frame(10, f->payload));
    }
    return Clock::now() >= deadline ? -1 : code;
}

class WsServer : public ::testing::Test {
protected:
    void SetUp() override {
        heard = Heard{};
        fs::create_directory("site");
        write("site/index.html", "<!DOCTYPE html><title>coil</title>\n");
        write("site/coilweb.wasm", std::string(1000, 'w'));
        write("secret.txt", "not for browsers\n");
        port_ = free_port();
        ASSERT_NE(port_, 0);
    }
    void TearDown() override { net::close_all(0, 500); }

    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    void start(const std::string& folder = "site", const std::string& name = "") {
        net::Site site;
        site.folder = fs::absolute(folder).string();
        site.name = name;
        std::string error;
        ASSERT_TRUE(net::listen("127.0.0.1", port_, error)) << error;
        ASSERT_TRUE(net::listen_web("127.0.0.1", port_, site, error)) << error;
        net::set_handler(on_event);
    }
    std::string at() const { return "127.0.0.1:" + std::to_string(port_); }

    // The status of a GET of path.
    int get(const std::string& path, const char* source = nullptr) {
        Client c(port_, source);
        c.put("GET " + path + " HTTP/1.1\r\nHost: " + at() + "\r\nConnection: close\r\n\r\n");
        return c.status(in_s(5));
    }
    // A WebSocket handshake with these headers (an empty one left out); its status.
    int handshake(Client& c, const std::string& host, const std::string& origin) {
        std::string r = "GET /coil-socket HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                        "Sec-WebSocket-Version: 13\r\n";
        if (!host.empty()) r += "Host: " + host + "\r\n";
        if (!origin.empty()) r += "Origin: " + origin + "\r\n";
        c.put(r + "\r\n");
        return c.status(in_s(5));
    }
    // A browser of the host's own page, its arrival heard by the game.
    void join(Client& c) {
        ASSERT_EQ(handshake(c, at(), "http://" + at()), 101);
        pump_until([] { return heard.came > 0; });
        ASSERT_GT(heard.came, 0);
    }
    template <class Done>
    void pump_until(Done done, double seconds = 5) {
        const auto end = in_s(seconds);
        while (!done() && Clock::now() < end) {
            net::service();
            pollfd p{net::socket_fd(), POLLIN, 0};
            poll(&p, 1, 10);
        }
    }

    TempDir dir_;
    uint16_t port_ = 0;
};

TEST_F(WsServer, TakesTheHostsOwnPageAtAnAddressOfThisHostOnly) {
    start("site", "Coil-Box.lan");
    const std::string p = std::to_string(port_);
    struct Case {
        std::string host, origin;
        bool taken;
    } cases[] = {
        {at(), "http://" + at(), true},
        {"localhost:" + p, "http://localhost:" + p, true},
        {"coil-box.lan:" + p, "http://coil-box.lan:" + p, true},
        {"127.0.0.2:" + p, "http://127.0.0.2:" + p, true},
        // A page of another site whose name now leads to this host.
        {"attacker.example:" + p, "http://attacker.example:" + p, false},
        {"coil-box.lan.attacker.example:" + p, "http://coil-box.lan.attacker.example:" + p, false},
        {"203.0.113.7:" + p, "http://203.0.113.7:" + p, false},
        {"127.0.0.1:" + std::to_string(port_ + 1), "http://127.0.0.1:" + std::to_string(port_ + 1),
         false},
        {"[::1]:" + p, "http://[::1]:" + p, false},
        // The whole Origin: scheme, host and port, nothing more or less.
        {at(), "http://" + at() + "0", false},
        {at(), "http://127.0.0.1", false},
        {at(), "https://" + at(), false},
        {at(), "http://" + at() + "/", false},
        {at(), "http://localhost:" + p, false},
        {at(), "null", false},
        {at(), "", false},
        {"", "http://" + at(), false},
    };
    for (const Case& c : cases) {
        Client client(port_);
        EXPECT_EQ(handshake(client, c.host, c.origin) == 101, c.taken)
            << "Host " << c.host << ", Origin " << c.origin;
    }
}

TEST(WsListen, ListensOnAnAddressOrTheAddressOfAName) {
    for (const auto& [given, ip] : {std::pair<std::string, std::string>{"", ""},
                                    {"127.0.0.5", "127.0.0.5"},
                                    {"localhost", "127.0.0.1"}}) {
        std::string got = "?", error;
        EXPECT_TRUE(net::listen_address(given, got, error)) << given << ": " << error;
        EXPECT_EQ(got, ip) << given;
    }
}

TEST_F(WsServer, ServesRegularFilesOfTheFolderNeverThroughALink) {
    fs::create_symlink("../secret.txt", "site/leak.txt");
    fs::create_symlink("index.html", "site/alias.html");
    fs::create_directory_symlink("/etc", "site/etc");
    start();
    EXPECT_EQ(get("/"), 200);
    EXPECT_EQ(get("/coilweb.wasm"), 200);
    for (const char* path : {"/leak.txt", "/alias.html", "/etc/passwd", "/etc", "/secret.txt"})
        EXPECT_EQ(get(path), 404) << path;
    // A file that becomes a link while the host runs is not served either.
    fs::remove("site/coilweb.wasm");
    fs::create_symlink("../secret.txt", "site/coilweb.wasm");
    EXPECT_EQ(get("/coilweb.wasm"), 404);
}

TEST_F(WsServer, RefusesAFolderReachedThroughALink) {
    fs::create_directory_symlink("site", "linked");
    net::Site site;
    site.folder = fs::absolute("linked").string();
    std::string error;
    ASSERT_TRUE(net::listen("127.0.0.1", port_, error)) << error;
    EXPECT_FALSE(net::listen_web("127.0.0.1", port_, site, error));
    EXPECT_NE(error.find("linked"), std::string::npos) << error;
}

TEST_F(WsServer, UpgradesToNothingButAWebSocket) {
    start();
    Client c(port_);
    c.put("GET / HTTP/1.1\r\nHost: " + at() +
          "\r\nConnection: Upgrade, HTTP2-Settings\r\nUpgrade: h2c\r\n"
          "HTTP2-Settings: AAMAAABkAARAAAAAAAIAAAAA\r\n\r\n");
    EXPECT_NE(c.status(in_s(5)), 101);
    // Nor is HTTP/2 spoken to a client that starts with it: no settings frame answers.
    Client h2(port_);
    h2.put(std::string("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") + std::string("\0\0\0\4\0\0\0\0\0", 9));
    const auto head = h2.take(9, in_s(2));
    EXPECT_FALSE(head && (*head)[3] == 4) << "an HTTP/2 settings frame came back";
}

// Whether the host has closed the connection (what it sent before is skipped).
bool ended(Client& c, Clock::time_point deadline) {
    while (c.take(1, deadline)) {}
    return Clock::now() < deadline;
}

TEST_F(WsServer, GivesAWholeRequestAFewSecondsHoweverSlowlyItComes) {
    start();
    Client slow(port_);
    const std::string request =
        "GET / HTTP/1.1\r\nHost: " + at() + "\r\nX-Pad: " + std::string(40, 'a') + "\r\n\r\n";
    const auto end = in_s(8);
    std::size_t sent = 0;
    bool closed = false;
    while (!closed && sent < request.size() && Clock::now() < end) {
        if (::send(slow.fd(), request.data() + sent, 1, MSG_NOSIGNAL) != 1) break;
        ++sent;
        pollfd p{slow.fd(), POLLIN, 0};
        closed = poll(&p, 1, 250) > 0;
    }
    EXPECT_TRUE(closed || ended(slow, in_s(1))) << "a request a byte at a time was waited for";
    EXPECT_LT(sent, 24u) << "more than about 6 s for one request";
}

TEST_F(WsServer, ClosesTheLongestWaitingConnectionOnceCrowded) {
    start();
    // Idle connections from seven addresses, as many as each may have waiting.
    std::vector<std::unique_ptr<Client>> idle;
    for (int a = 0; a < 7; ++a) {
        const std::string source = "127.0.5." + std::to_string(a + 1);
        for (int i = 0; i < 8; ++i) idle.push_back(std::make_unique<Client>(port_, source.c_str()));
    }
    // One more from an address already at its cap is refused at once.
    Client extra(port_, "127.0.5.1");
    EXPECT_TRUE(ended(extra, in_s(2))) << "a ninth waiting connection of one address was kept";
    // A page loads from another, and the first idle one has made room.
    EXPECT_EQ(get("/", "127.0.6.1"), 200);
    EXPECT_TRUE(ended(*idle.front(), in_s(2))) << "the longest waiting connection was kept";
}

TEST_F(WsServer, ClosesOnAnUnmaskedFrame) {
    start();
    Client c(port_);
    join(c);
    c.put(unmasked(2, "\x01hello"));
    EXPECT_EQ(close_code(c, in_s(5)), 1002);
}

TEST_F(WsServer, CutsOffABrowserThatCannotKeepUp) {
    start();
    Client c(port_);
    int small = 4096;
    setsockopt(c.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    join(c);
    // Far more than may wait for one client, which reads nothing meanwhile.
    const std::string chunk(8 * 1024, 'k');
    for (int i = 0; i < 4096 && heard.went == 0; ++i) {
        net::send(heard.peer, chunk);
        net::service();
    }
    pump_until([] { return heard.went > 0; }, 15);
    EXPECT_EQ(heard.went, 1) << "a client that reads nothing was kept";
    EXPECT_NE(close_code(c, in_s(5)), -1);
}

TEST_F(WsServer, PingsAnIdleBrowserAndHangsUpOnOneThatNeverAnswers) {
    start();
    Client answers(port_), silent(port_);
    join(answers);
    const int first = heard.peer;
    join(silent);
    // The silent one is gone within a few seconds; the one that answers its pings stays.
    const auto end = in_s(9);
    bool pinged = false;
    while (Clock::now() < end) {
        if (const auto f = read_frame(answers, in_s(0.05))) {
            pinged = pinged || f->opcode == 9;
            if (f->opcode == 9) answers.put(frame(10, f->payload));
        }
        net::service();
    }
    EXPECT_TRUE(pinged);
    EXPECT_EQ(heard.went, 1);
    EXPECT_NE(close_code(silent, in_s(1)), -1) << "a client that answers no ping was kept";
    EXPECT_FALSE(net::address_of(first).empty()) << "a client that answers its pings was cut";
}

}  // namespace
