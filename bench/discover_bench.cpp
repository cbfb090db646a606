// A host on 127.0.0.1 under a flood of asks for hosts, sent to it (never a broadcast): the
// answers it gives, the bytes it sends for each byte asked, and its cost of one ask. Prints
// rows of bench/run.sh's table.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/net/discover.h"
#include "platform/net/net.h"

namespace net = plat::net;
namespace discover = plat::net::discover;
using Clock = std::chrono::steady_clock;

namespace {

uint8_t two_seats() { return 2; }

}  // namespace

int main() {
    std::string error;
    uint16_t port = 0;
    for (int i = 0; i < 50 && !net::running(); ++i) {
        port = static_cast<uint16_t>(30000 + (getpid() * 13 + i) % 30000);
        net::listen("127.0.0.1", port, error);
    }
    if (!net::running()) {
        std::fprintf(stderr, "discover_bench: %s\n", error.c_str());
        return 1;
    }
    net::set_about({"hoster", 1, "1.4.0", 0}, two_seats);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // 3 s of asks, 100 every 10 ms: a bounded flood that ends by itself.
    constexpr int ROUNDS = 300, PER_ROUND = 100;
    const discover::Ask ask = discover::make_ask(1);
    long answers = 0, answer_bytes = 0, asks = 0;
    Clock::duration serviced{};
    const auto began = Clock::now();
    for (int r = 0; r < ROUNDS; ++r) {
        for (int i = 0; i < PER_ROUND; ++i)
            asks += sendto(fd, ask.data(), ask.size(), 0, reinterpret_cast<sockaddr*>(&to),
                           sizeof to) == static_cast<ssize_t>(ask.size());
        const auto t = Clock::now();
        net::service();
        serviced += Clock::now() - t;
        uint8_t d[512];
        for (ssize_t n; (n = recv(fd, d, sizeof d, 0)) > 0;) ++answers, answer_bytes += n;
        pollfd p{fd, 0, 0};
        poll(&p, 1, 10);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    close(fd);
    net::close_all(0, 0);
    const double per_ask_us = std::chrono::duration<double, std::micro>(serviced).count() / asks;
    // The budget counts clock seconds: the flood touches at most two more than it lasts.
    const long allowed = discover::ANSWERS_PER_SECOND * (static_cast<long>(seconds) + 2);
    std::printf("answers to a flood of asks for hosts|%ld|<= %ld|%s|%ld asks in %.1f s, at most "
                "%d answers a clock second\n",
                answers, allowed, answers <= allowed ? "ok" : "MISS", asks, seconds,
                discover::ANSWERS_PER_SECOND);
    std::printf("bytes answered per byte asked (flood)|%.5f|-|-|%ld answers of %ld bytes\n",
                static_cast<double>(answer_bytes) / (asks * discover::ASK_SIZE), answers,
                answer_bytes);
    std::printf("host cost of one ask (service)|%.2f us||-|ENet's intercept, answered or not\n",
                per_ask_us);
    return 0;
}
