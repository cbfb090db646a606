// The transport through ENet: one host object (a listening host or a client with its one
// peer), one channel, every message reliable and flushed as soon as it is queued.
#include <enet/enet.h>

#include <sys/epoll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/net/net.h"
#include "platform/net/ws_net.h"

namespace plat::net {

namespace {

// The network of the process; every member has its program-start value.
struct NetState {
    bool ready = false;        // ENet is initialised: once per process, close_all leaves it
    ENetHost* host = nullptr;  // the listening host or the client, from listen or connect
    void (*handler)(const Event&) = nullptr;  // takes the events service hands on
    // Within the handler: a message handed on by service is not taken again before it returns.
    bool servicing = false;
    // With the browsers' server too: one descriptor for the wait point, readable when either is.
    int joint_fd = -1;
};
NetState st;

bool start() {
    if (!st.ready && enet_initialize() != 0) return false;
    st.ready = true;
    return true;
}

void limit(ENetHost* h) {
    h->duplicatePeers = PEERS_PER_ADDRESS;
    h->maximumPacketSize = MAX_PACKET;
    h->maximumWaitingData = MAX_WAITING;
}

// Every peer that has begun a handshake gets the short timeouts: ENet's own keep a peer that
// never finishes its handshake for up to half a minute.
void short_timeouts() {
    for (std::size_t i = 0; i < st.host->peerCount; ++i) {
        ENetPeer& p = st.host->peers[i];
        if (p.state != ENET_PEER_STATE_DISCONNECTED && p.timeoutMaximum != TIMEOUT_MAX_MS)
            enet_peer_timeout(&p, 0, TIMEOUT_MIN_MS, TIMEOUT_MAX_MS);
    }
}

int slot(const ENetPeer* p) { return static_cast<int>(p - st.host->peers); }

ENetPeer* peer_at(int i) {
    if (i >= ENET_PEERS) return nullptr;
    if (!st.host || i < 0 || static_cast<std::size_t>(i) >= st.host->peerCount) return nullptr;
    ENetPeer* p = &st.host->peers[i];
    return p->state == ENET_PEER_STATE_CONNECTED ? p : nullptr;
}

}  // namespace

bool listen(const std::string& address, uint16_t port, std::string& error) {
    if (!start()) {
        error = "cannot start the network";
        return false;
    }
    ENetAddress a{};
    a.host = ENET_HOST_ANY;
    a.port = port;
    if (!address.empty() && enet_address_set_host_ip(&a, address.c_str()) != 0) {
        error = "\"" + address + "\" is not an IPv4 address";
        return false;
    }
    st.host = enet_host_create(&a, ENET_PEERS, 1, 0, 0);
    if (!st.host) {
        error = "cannot listen on UDP port " + std::to_string(port) +
                (address.empty() ? "" : " of " + address) + " (is it in use?)";
        return false;
    }
    limit(st.host);
    return true;
}

bool connect(const std::string& address, uint16_t port, uint32_t data, std::string& error,
             const std::string& local) {
    if (!start()) {
        error = "cannot start the network";
        return false;
    }
    ENetAddress a{};
    if (enet_address_set_host(&a, address.c_str()) != 0) {
        error = "cannot find the host \"" + address + "\"";
        return false;
    }
    a.port = port;
    ENetAddress from{};
    from.host = ENET_HOST_ANY;
    if (!local.empty() && enet_address_set_host_ip(&from, local.c_str()) != 0) {
        error = "\"" + local + "\" is not an IPv4 address";
        return false;
    }
    st.host = enet_host_create(local.empty() ? nullptr : &from, 1, 1, 0, 0);
    if (!st.host) {
        error = "cannot open a UDP socket";
        return false;
    }
    limit(st.host);
    ENetPeer* p = enet_host_connect(st.host, &a, 1, data);
    if (!p) {
        error = "cannot connect to " + address;
        return false;
    }
    enet_peer_timeout(p, 0, TIMEOUT_MIN_MS, TIMEOUT_MAX_MS);
    enet_host_flush(st.host);
    return true;
}

void set_handler(void (*h)(const Event&)) { st.handler = h; }

void service() {
    if (st.servicing) return;
    st.servicing = true;
    ENetEvent e;
    // One round on the socket (what is queued goes out, what came is read), then the events
    // that brought, without another round; the acknowledgements of it go out at the end.
    int events = 0;
    for (int got = st.host ? enet_host_service(st.host, &e, 0) : 0;
         st.host && got > 0 && events < EVENTS_PER_SERVICE;
         got = st.host ? enet_host_check_events(st.host, &e) : 0) {
        ++events;
        Event out{EventKind::came, slot(e.peer), 0, {}};
        switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT: out.data = e.data; break;
        case ENET_EVENT_TYPE_RECEIVE:
            out.kind = EventKind::message;
            out.bytes = std::string_view(reinterpret_cast<const char*>(e.packet->data),
                                         e.packet->dataLength);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            out.kind = EventKind::went;
            out.data = e.data;
            break;
        default: continue;
        }
        if (st.handler) st.handler(out);
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    if (st.host) {
        enet_host_flush(st.host);
        short_timeouts();
    }
    if (ws::running()) ws::service(st.handler);
    st.servicing = false;
}

void queue(int peer, std::string_view bytes) {
    if (ws::is_web(peer)) return ws::send(peer, bytes);
    ENetPeer* p = peer_at(peer);
    if (!p) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!packet) return;
    if (enet_peer_send(p, 0, packet) != 0) enet_packet_destroy(packet);
}

void flush() {
    if (st.host) enet_host_flush(st.host);
}

void send(int peer, std::string_view bytes) {
    queue(peer, bytes);
    flush();
}

void disconnect(int peer, uint32_t reason) {
    if (ws::is_web(peer)) return ws::disconnect(peer, reason);
    if (ENetPeer* p = peer_at(peer)) {
        enet_peer_disconnect_later(p, reason);
        enet_host_flush(st.host);
    }
}

void drop(int peer, uint32_t reason) {
    if (ws::is_web(peer)) return ws::drop(peer, reason);
    if (ENetPeer* p = peer_at(peer)) {
        enet_peer_disconnect(p, reason);
        enet_host_flush(st.host);
    }
}

void close_all(uint32_t reason, int ms) {
    ws::close_all(reason, ms);
    if (st.joint_fd >= 0) close(st.joint_fd);
    st.joint_fd = -1;
    if (!st.host) return;
    st.handler = nullptr;
    bool any = false;
    for (std::size_t i = 0; i < st.host->peerCount; ++i) {
        ENetPeer* p = &st.host->peers[i];
        if (p->state == ENET_PEER_STATE_DISCONNECTED) continue;
        // What was sent last (a game's end) goes out before the end of the connection.
        enet_peer_disconnect_later(p, reason);
        any = true;
    }
    // The other sides hear it once their acknowledgements come back, or the time is up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ENetEvent e;
    while (any && std::chrono::steady_clock::now() < end) {
        const int n = enet_host_service(st.host, &e, 10);
        if (n < 0) break;
        if (n > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        any = false;
        for (std::size_t i = 0; i < st.host->peerCount; ++i)
            if (st.host->peers[i].state != ENET_PEER_STATE_DISCONNECTED) any = true;
    }
    enet_host_destroy(st.host);
    st.host = nullptr;
}

std::string address_of(int peer) {
    if (ws::is_web(peer)) return ws::address_of(peer);
    ENetPeer* p = peer_at(peer);
    if (!p) return "";
    char ip[32] = "?";
    enet_address_get_host_ip(&p->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(p->address.port);
}

uint32_t ip_of(int peer) {
    if (ws::is_web(peer)) return ws::ip_of(peer);
    const ENetPeer* p = peer_at(peer);
    return p ? p->address.host : 0;
}

Traffic traffic() {
    if (!st.host) return {};
    return {st.host->totalSentData, st.host->totalSentPackets, st.host->totalReceivedData,
            st.host->totalReceivedPackets};
}

bool running() { return st.host != nullptr || ws::running(); }

int socket_fd() {
    const int enet_fd = st.host ? static_cast<int>(st.host->socket) : -1;
    if (!ws::running()) return enet_fd;
    if (st.joint_fd >= 0) return st.joint_fd;
    // Both descriptors in one epoll set, which is readable while one of them is.
    st.joint_fd = epoll_create1(EPOLL_CLOEXEC);
    if (st.joint_fd < 0) return enet_fd;
    for (const int fd : {enet_fd, ws::wake_fd()}) {
        if (fd < 0) continue;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(st.joint_fd, EPOLL_CTL_ADD, fd, &ev);
    }
    return st.joint_fd;
}

}  // namespace plat::net
