// The transport through ENet: one host object (a listening host or a client with its one
// peer), one channel, every message reliable and flushed as soon as it is queued. Its peers
// are net.h's 0 .. ENET_PEERS - 1.
#include <enet/enet.h>

#include <chrono>

#include "platform/net/net.h"
#include "platform/net/side.h"

namespace plat::net::enet {

namespace {

// ENet's side of the process; every member has its program-start value.
struct NetState {
    bool ready = false;        // ENet is initialised: once per process, close_all leaves it
    ENetHost* host = nullptr;  // the listening host or the client, from listen or connect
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

void service(void (*handler)(const Event&)) {
    ENetEvent e;
    // One round on the socket (what is queued goes out, what came is read), then the events
    // that brought, without another round; the acknowledgements of it go out at the end. The
    // handler may end the host.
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
        handler(out);
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    if (st.host) {
        enet_host_flush(st.host);
        short_timeouts();
    }
}

void queue(int peer, std::string_view bytes) {
    ENetPeer* p = peer_at(peer);
    if (!p) return;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!packet) return;
    if (enet_peer_send(p, 0, packet) != 0) enet_packet_destroy(packet);
}

void flush() {
    if (st.host) enet_host_flush(st.host);
}

void disconnect(int peer, uint32_t reason) {
    if (ENetPeer* p = peer_at(peer)) {
        enet_peer_disconnect_later(p, reason);
        enet_host_flush(st.host);
    }
}

void drop(int peer, uint32_t reason) {
    if (ENetPeer* p = peer_at(peer)) {
        enet_peer_disconnect(p, reason);
        enet_host_flush(st.host);
    }
}

void close_all(uint32_t reason, int ms) {
    if (!st.host) return;
    bool any = false;
    for (std::size_t i = 0; i < st.host->peerCount; ++i) {
        ENetPeer* p = &st.host->peers[i];
        if (p->state == ENET_PEER_STATE_DISCONNECTED) continue;
        enet_peer_disconnect(p, reason);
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
    ENetPeer* p = peer_at(peer);
    if (!p) return "";
    char ip[32] = "?";
    enet_address_get_host_ip(&p->address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(p->address.port);
}

uint32_t ip_of(int peer) {
    const ENetPeer* p = peer_at(peer);
    return p ? p->address.host : 0;
}

bool running() { return st.host != nullptr; }

int wait_fd() { return st.host ? static_cast<int>(st.host->socket) : -1; }

}  // namespace

const Side SIDE{service,   queue,      flush, disconnect, drop,
                close_all, address_of, ip_of, running,    wait_fd};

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

Traffic traffic() {
    if (!st.host) return {};
    return {st.host->totalSentData, st.host->totalSentPackets, st.host->totalReceivedData,
            st.host->totalReceivedPackets};
}

}  // namespace plat::net::enet
