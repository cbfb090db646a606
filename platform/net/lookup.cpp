// A client's look for hosts on the local network: its ask broadcast from a UDP socket of its
// own, the answers gathered until the time is up.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/net/discover.h"
#include "platform/net/net.h"

namespace plat::net {

namespace {

// The ask goes out this many times within the wait, against lost datagrams.
constexpr int ASKS = 4;

uint64_t now_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The broadcast addresses of the interfaces that are up (network order), once each;
// 255.255.255.255 where there is none.
std::vector<uint32_t> broadcast_addresses() {
    std::vector<uint32_t> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (const ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_broadaddr || i->ifa_broadaddr->sa_family != AF_INET ||
                !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST))
                continue;
            const uint32_t a =
                reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr;
            if (a != 0 && std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
        }
        freeifaddrs(list);
    }
    if (out.empty()) out.push_back(htonl(INADDR_BROADCAST));
    return out;
}

// An owned socket, closed at the end of the look.
struct Socket {
    int fd = -1;  // -1: none
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

// The answers waiting on the socket to the ask of nonce, into found once each host.
void take_answers(int fd, uint64_t nonce, std::vector<Found>& found) {
    uint8_t d[discover::MAX_ANSWER + 1];
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    for (ssize_t n; (n = recvfrom(fd, d, sizeof d, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                  &from_size)) >= 0;
         from_size = sizeof from) {
        uint64_t answered = 0;
        discover::About about;
        if (from.sin_family != AF_INET ||
            !discover::parse_answer(d, static_cast<std::size_t>(n), answered, about) ||
            answered != nonce)
            continue;
        char ip[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        const uint16_t port = ntohs(from.sin_port);
        const bool known = std::any_of(found.begin(), found.end(), [&](const Found& f) {
            return f.address == ip && f.port == port;
        });
        if (!known) found.push_back(Found{ip, port, about});
    }
}

}  // namespace

bool find_hosts(uint16_t port, uint32_t wait_ms, std::vector<Found>& found, std::string& error) {
    found.clear();
    Socket s;
    s.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (s.fd < 0 || setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        error = "cannot open a UDP socket to ask the local network";
        return false;
    }
    uint64_t nonce = 0;
    if (getentropy(&nonce, sizeof nonce) != 0) {
        error = "cannot draw the number of the ask for hosts";
        return false;
    }
    const discover::Ask ask = discover::make_ask(nonce);
    const std::vector<uint32_t> targets = broadcast_addresses();
    const uint64_t start = now_ms(), end = start + wait_ms;
    bool sent = false;
    for (int asked = 0;;) {
        const uint64_t now = now_ms();
        if (now >= end) break;
        if (asked < ASKS && now >= start + asked * wait_ms / ASKS) {
            for (const uint32_t t : targets) {
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(port);
                to.sin_addr.s_addr = t;
                sent |= sendto(s.fd, ask.data(), ask.size(), 0, reinterpret_cast<sockaddr*>(&to),
                               sizeof to) == static_cast<ssize_t>(ask.size());
            }
            ++asked;
        }
        const uint64_t next = asked < ASKS ? std::min(end, start + asked * wait_ms / ASKS) : end;
        pollfd p{s.fd, POLLIN, 0};
        poll(&p, 1, static_cast<int>(next > now ? next - now : 0));
        take_answers(s.fd, nonce, found);
    }
    if (!sent) {
        error = "cannot send to the local network's broadcast address";
        return false;
    }
    return true;
}

}  // namespace plat::net
