// net.h of the native programs: the switch between ENet's peers (0 .. ENET_PEERS - 1) and the
// browsers' (ENET_PEERS .. MAX_PEERS - 1), and the one descriptor the wait point sleeps on.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "platform/net/net.h"
#include "platform/net/side.h"

namespace plat::net {

namespace {

// The switch of the process; every member has its program-start value.
struct PeersState {
    void (*handler)(const Event&) = nullptr;  // takes the events service hands on
    // Within the handler: a message handed on by service is not taken again before it returns.
    bool servicing = false;
    // With the browsers' server too: one descriptor for the wait point, readable when either is.
    int joint_fd = -1;
};
PeersState st;

// An event of the side whose peers begin at FIRST, to the handler with net.h's peer number.
template <int FIRST>
void hand_on(const Event& e) {
    if (!st.handler) return;
    Event out = e;
    out.peer += FIRST;
    st.handler(out);
}

struct Range {
    const Side* side;
    int first, count;
    void (*hand_on)(const Event&);
};
constexpr Range RANGES[] = {
    {&enet::SIDE, 0, ENET_PEERS, hand_on<0>},
    {&ws::SIDE, ENET_PEERS, WEB_PEERS, hand_on<ENET_PEERS>},
};

// The side that owns peer, and the peer's number there; nullptr for no such peer.
const Side* owner(int peer, int& local) {
    for (const Range& r : RANGES)
        if (peer >= r.first && peer < r.first + r.count) {
            local = peer - r.first;
            return r.side;
        }
    return nullptr;
}

}  // namespace

bool listen(const std::string& address, uint16_t port, std::string& error) {
    return enet::listen(address, port, error);
}

bool listen_web(const std::string& address, uint16_t port, const Site& site, std::string& error) {
    return ws::listen(address, port, site, error);
}

bool connect(const std::string& address, uint16_t port, uint32_t data, std::string& error,
             const std::string& local) {
    return enet::connect(address, port, data, error, local);
}

void set_handler(void (*h)(const Event&)) { st.handler = h; }

void service() {
    if (st.servicing) return;
    st.servicing = true;
    // The handler may end the transport: a side that no longer runs is not asked.
    for (const Range& r : RANGES)
        if (r.side->running()) r.side->service(r.hand_on);
    st.servicing = false;
}

void queue(int peer, std::string_view bytes) {
    int local = 0;
    if (const Side* s = owner(peer, local)) s->queue(local, bytes);
}

void flush() {
    for (const Range& r : RANGES) r.side->flush();
}

void send(int peer, std::string_view bytes) {
    int local = 0;
    if (const Side* s = owner(peer, local)) {
        s->queue(local, bytes);
        s->flush();
    }
}

void disconnect(int peer, uint32_t reason) {
    int local = 0;
    if (const Side* s = owner(peer, local)) s->disconnect(local, reason);
}

void drop(int peer, uint32_t reason) {
    int local = 0;
    if (const Side* s = owner(peer, local)) s->drop(local, reason);
}

void close_all(uint32_t reason, int ms) {
    ws::SIDE.close_all(reason, ms);
    if (st.joint_fd >= 0) close(st.joint_fd);
    st.joint_fd = -1;
    if (!enet::SIDE.running()) return;
    st.handler = nullptr;
    enet::SIDE.close_all(reason, ms);
}

std::string address_of(int peer) {
    int local = 0;
    const Side* s = owner(peer, local);
    return s ? s->address_of(local) : "";
}

uint32_t ip_of(int peer) {
    int local = 0;
    const Side* s = owner(peer, local);
    return s ? s->ip_of(local) : 0;
}

PeerLink link_of(int peer) {
    int local = 0;
    const Side* s = owner(peer, local);
    return s ? s->link_of(local) : PeerLink{};
}

std::vector<std::string> own_addresses() {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        const in_addr a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
        char text[INET_ADDRSTRLEN] = {};
        if ((ntohl(a.s_addr) >> 24) != 127 && inet_ntop(AF_INET, &a, text, sizeof text))
            out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

bool running() { return enet::SIDE.running() || ws::SIDE.running(); }

Traffic traffic() { return enet::traffic(); }

void set_about(const discover::About& about, uint8_t (*free_seats)()) {
    enet::set_about(about, free_seats);
}

int socket_fd() {
    const int enet_fd = enet::SIDE.wait_fd();
    if (!ws::SIDE.running()) return enet_fd;
    if (st.joint_fd >= 0) return st.joint_fd;
    // Both descriptors in one epoll set, which is readable while one of them is.
    st.joint_fd = epoll_create1(EPOLL_CLOEXEC);
    if (st.joint_fd < 0) return enet_fd;
    for (const int fd : {enet_fd, ws::SIDE.wait_fd()}) {
        if (fd < 0) continue;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(st.joint_fd, EPOLL_CTL_ADD, fd, &ev);
    }
    return st.joint_fd;
}

}  // namespace plat::net
