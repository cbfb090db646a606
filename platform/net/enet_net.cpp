// The transport through ENet: one host object (a listening host or a client with its one
// peer), one channel, every message reliable and flushed as soon as it is queued. Its peers
// are net.h's 0 .. ENET_PEERS - 1. Before ENet's handshake comes the first exchange of
// platform/net/cookie.h, in datagrams of our own on ENet's socket: ENet's intercept hook
// takes them out of what arrives on both sides, and the host's lets ENet's connect through
// only from an address and port that echoed a valid cookie. The host answers the local
// network's asks for hosts there too (platform/net/discover.h).
#include <enet/enet.h>

#include <sys/random.h>

#include <chrono>

#include "platform/net/cookie.h"
#include "platform/net/discover.h"
#include "platform/net/net.h"
#include "platform/net/side.h"

namespace plat::net::enet {

namespace {

// Addresses and ports that echoed a valid cookie, and from one address.
constexpr int PROOFS = 32;
constexpr int PROOFS_PER_ADDRESS = ENET_PER_ADDRESS;
// A proof lets connects through for as long as a client's connect may take.
constexpr uint64_t PROOF_MS = TIMEOUT_MAX_MS;
// The connecting side asks again, or echoes again while ENet's connect waits, this often.
constexpr uint64_t RESEND_MS = 300;

// An address and port that echoed a valid cookie.
struct Proof {
    uint32_t ip = 0;  // network order
    uint16_t port = 0;
    uint64_t until_ms = 0;  // 0: a free entry
};

// A half-open peer of the host: its age among them (the count of half-open peers seen when it
// was first seen; 0: not half-open) and since when.
struct HalfOpen {
    uint64_t order = 0;
    uint64_t since_ms = 0;
};

// Where the connecting side is in the first exchange.
enum class Phase { none, asking, connecting, failed };

// ENet's side of the process; every member has its program-start value.
struct NetState {
    bool ready = false;        // ENet is initialised: once per process, close_all leaves it
    ENetHost* host = nullptr;  // the listening host or the client, from listen or connect
    // The host's: the secret of its cookies (drawn at listen), the proofs, its half-open peers
    // and how many it has seen.
    cookie::Key key{};
    Proof proofs[PROOFS]{};
    HalfOpen half[ENET_PEERS]{};
    uint64_t half_count = 0;
    // What the host answers an ask for hosts with (set once after listen), where its free
    // seats come from (nullptr: no answers) and the answers of this second.
    discover::About about;
    uint8_t (*free_seats)() = nullptr;
    discover::Budget budget;
    // The client's: the host, the connect data, the phase, the cookie, when the exchange
    // began and when it last sent.
    ENetAddress to{};
    uint32_t data = 0;
    Phase phase = Phase::none;
    uint64_t cookie = 0;
    uint64_t started_ms = 0, sent_ms = 0;
};
NetState st;

uint64_t now_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool start() {
    if (!st.ready && enet_initialize() != 0) return false;
    st.ready = true;
    return true;
}

void limit(ENetHost* h) {
    h->duplicatePeers = ENET_PER_ADDRESS;
    h->maximumPacketSize = MAX_PACKET;
    h->maximumWaitingData = MAX_WAITING;
}

bool half_open(const ENetPeer& p) { return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT; }

// Every peer that has begun a handshake gets the short timeouts: ENet's own keep a peer that
// never finishes its handshake for up to half a minute.
void short_timeouts() {
    for (std::size_t i = 0; i < st.host->peerCount; ++i) {
        ENetPeer& p = st.host->peers[i];
        if (p.state != ENET_PEER_STATE_DISCONNECTED && p.timeoutMaximum != TIMEOUT_MAX_MS)
            enet_peer_timeout(&p, 0, TIMEOUT_MIN_MS, TIMEOUT_MAX_MS);
    }
}

// A datagram of the first exchange, counted with ENet's.
void send_exchange(const ENetAddress& to, cookie::Kind kind, uint64_t value) {
    cookie::Datagram d = cookie::make(kind, value);
    ENetBuffer b{};
    b.data = d.data();
    b.dataLength = d.size();
    if (enet_socket_send(st.host->socket, &to, &b, 1) > 0) {
        st.host->totalSentData += d.size();
        ++st.host->totalSentPackets;
    }
}

bool same(const ENetAddress& a, uint32_t ip, uint16_t port) {
    return a.host == ip && a.port == port;
}

// Remembers that an address and port echoed a valid cookie, in place of an entry that has
// run out, else of the oldest (of that address, when it already has its share).
void prove(const ENetAddress& from, uint64_t now) {
    Proof* spot = nullptr;
    int of_address = 0;
    Proof* oldest_of_address = nullptr;
    for (Proof& p : st.proofs) {
        if (p.until_ms <= now) {
            p = Proof{};
            if (!spot) spot = &p;
            continue;
        }
        if (p.ip == from.host && p.port == from.port) {
            p.until_ms = now + PROOF_MS;
            return;
        }
        if (p.ip == from.host) {
            ++of_address;
            if (!oldest_of_address || p.until_ms < oldest_of_address->until_ms)
                oldest_of_address = &p;
        }
    }
    // One address holds only a few; when all are taken, the oldest goes.
    if (of_address >= PROOFS_PER_ADDRESS) {
        spot = oldest_of_address;
    } else if (!spot) {
        spot = &st.proofs[0];
        for (Proof& p : st.proofs)
            if (p.until_ms < spot->until_ms) spot = &p;
    }
    *spot = Proof{from.host, from.port, now + PROOF_MS};
}

bool proven(const ENetAddress& from, uint64_t now) {
    for (const Proof& p : st.proofs)
        if (p.until_ms > now && same(from, p.ip, p.port)) return true;
    return false;
}

// Gives each half-open peer its age when it is first seen, and forgets it once it is not.
void stamp(uint64_t now) {
    for (std::size_t i = 0; i < st.host->peerCount; ++i) {
        if (!half_open(st.host->peers[i])) st.half[i] = HalfOpen{};
        else if (st.half[i].order == 0) st.half[i] = HalfOpen{++st.half_count, now};
    }
}

// A half-open peer dropped: the slot is free at once, and the other side hears it (it has
// proved it receives), so that it does not wait for a host that has forgotten it.
void drop_half_open(ENetPeer& p) {
    st.half[&p - st.host->peers] = HalfOpen{};
    enet_peer_disconnect_now(&p, 0);
}

// Half-open peers are dropped after HALF_OPEN_TIMEOUT_MS, long before ENet's timeouts would.
void half_open_timeouts(uint64_t now) {
    stamp(now);
    for (std::size_t i = 0; i < st.host->peerCount; ++i)
        if (st.half[i].order && now - st.half[i].since_ms >= HALF_OPEN_TIMEOUT_MS)
            drop_half_open(st.host->peers[i]);
}

// Before ENet takes a connect from ip:port: a half-open peer is dropped where the new one would
// be too many, the oldest of that address first.
void make_room(uint32_t ip, uint16_t port, uint64_t now) {
    stamp(now);
    ENetPeer *oldest = nullptr, *oldest_here = nullptr;
    int half = 0, here = 0;
    bool free = false;
    for (std::size_t i = 0; i < st.host->peerCount; ++i) {
        ENetPeer& p = st.host->peers[i];
        if (p.state == ENET_PEER_STATE_DISCONNECTED) {
            free = true;
            continue;
        }
        // A connect again from a peer ENet has: its own to answer.
        if (same(p.address, ip, port)) return;
        if (!half_open(p)) continue;
        ++half;
        if (!oldest || st.half[i].order < st.half[oldest - st.host->peers].order) oldest = &p;
        if (p.address.host != ip) continue;
        ++here;
        if (!oldest_here || st.half[i].order < st.half[oldest_here - st.host->peers].order)
            oldest_here = &p;
    }
    ENetPeer* drop = here >= HALF_OPEN_PER_ADDRESS    ? oldest_here
                     : half >= HALF_OPEN_MAX || !free ? oldest
                                                      : nullptr;
    if (drop) drop_half_open(*drop);
}

// Whether a datagram of ENet's is for no peer yet: a connect (the peer id 0xFFF in its header).
bool for_no_peer(const uint8_t* d, std::size_t n) {
    return n >= 2 && ((d[0] << 8 | d[1]) & 0x0FFF) == 0x0FFF;
}

// An ask for hosts answered, within the answers a second.
void answer(const ENetAddress& to, uint64_t nonce, uint64_t now) {
    if (!st.free_seats || !st.budget.take(now)) return;
    st.about.free_seats = st.free_seats();
    uint8_t d[discover::MAX_ANSWER];
    ENetBuffer b{};
    b.data = d;
    b.dataLength = discover::make_answer(nonce, st.about, d);
    if (enet_socket_send(st.host->socket, &to, &b, 1) > 0) {
        st.host->totalSentData += b.dataLength;
        ++st.host->totalSentPackets;
    }
}

// The host's intercept: the exchange answered, a connect let through only with a proof. Before
// its proof a sender gets one datagram of the same size for an ask, nothing for the rest; an
// ask for hosts gets at most one answer of a bounded size.
int ENET_CALLBACK host_intercept(ENetHost* h, ENetEvent*) {
    const uint8_t* d = h->receivedData;
    const std::size_t n = h->receivedDataLength;
    const ENetAddress from = h->receivedAddress;
    const uint64_t now = now_ms();
    if (cookie::ours(d, n)) {
        uint64_t nonce = 0;
        if (discover::parse_ask(d, n, nonce)) {
            answer(from, nonce, now);
            return 1;
        }
        cookie::Kind kind;
        uint64_t value = 0;
        if (!cookie::parse(d, n, kind, value)) return 1;
        if (kind == cookie::Kind::ask)
            send_exchange(from, cookie::Kind::cookie,
                          cookie::of(st.key, from.host, from.port, now / cookie::SLOT_MS));
        else if (kind == cookie::Kind::echo &&
                 cookie::valid(st.key, from.host, from.port, value, now))
            prove(from, now);
        return 1;
    }
    if (!for_no_peer(d, n)) return 0;
    if (!proven(from, now)) return 1;
    make_room(from.host, from.port, now);
    return 0;
}

// The client's intercept: the host's cookie echoed, then ENet's connect.
int ENET_CALLBACK client_intercept(ENetHost* h, ENetEvent*) {
    const uint8_t* d = h->receivedData;
    const std::size_t n = h->receivedDataLength;
    if (!cookie::ours(d, n)) return 0;
    cookie::Kind kind;
    uint64_t value = 0;
    if (!cookie::parse(d, n, kind, value) || kind != cookie::Kind::cookie ||
        st.phase != Phase::asking || !same(h->receivedAddress, st.to.host, st.to.port))
        return 1;
    st.cookie = value;
    send_exchange(st.to, cookie::Kind::echo, value);
    st.sent_ms = now_ms();
    if (ENetPeer* p = enet_host_connect(h, &st.to, 1, st.data)) {
        enet_peer_timeout(p, 0, TIMEOUT_MIN_MS, TIMEOUT_MAX_MS);
        st.phase = Phase::connecting;
    }
    return 1;
}

// The client's exchange against lost datagrams: the ask again, the echo again while ENet's
// connect waits; a host that never answers is gone, as ENet's connect would time out.
void client_timers(void (*handler)(const Event&)) {
    const uint64_t now = now_ms();
    if (st.phase == Phase::asking && now - st.started_ms >= TIMEOUT_MAX_MS) {
        st.phase = Phase::failed;
        handler(Event{EventKind::went, 0, 0, {}});
        return;
    }
    if (now - st.sent_ms < RESEND_MS) return;
    if (st.phase == Phase::asking) {
        send_exchange(st.to, cookie::Kind::ask, 0);
        st.sent_ms = now;
    } else if (st.phase == Phase::connecting) {
        if (st.host->peers[0].state != ENET_PEER_STATE_CONNECTING) {
            st.phase = Phase::none;
            return;
        }
        send_exchange(st.to, cookie::Kind::echo, st.cookie);
        st.sent_ms = now;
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
    if (st.host && st.phase != Phase::none) client_timers(handler);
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
        half_open_timeouts(now_ms());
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
    const bool ready = st.ready;
    st = NetState{};
    st.ready = ready;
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

// ENet's own measures: its smoothed round trip, and its packet loss (of
// ENET_PEER_PACKET_LOSS_SCALE).
PeerLink link_of(int peer) {
    const ENetPeer* p = peer_at(peer);
    if (!p) return {};
    return {p->roundTripTime,
            static_cast<uint32_t>(uint64_t{p->packetLoss} * 1000 / ENET_PEER_PACKET_LOSS_SCALE)};
}

bool running() { return st.host != nullptr; }

int wait_fd() { return st.host ? static_cast<int>(st.host->socket) : -1; }

}  // namespace

const Side SIDE{service,    queue, flush,   disconnect, drop,   close_all,
                address_of, ip_of, link_of, running,    wait_fd};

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
    if (getentropy(st.key.data(), st.key.size()) != 0) {
        error = "cannot draw the secret of the host's cookies";
        return false;
    }
    st.host = enet_host_create(&a, ENET_PEERS, 1, 0, 0);
    if (!st.host) {
        error = "cannot listen on UDP port " + std::to_string(port) +
                (address.empty() ? "" : " of " + address) + " (is it in use?)";
        return false;
    }
    limit(st.host);
    st.host->intercept = host_intercept;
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
    // ENet's connect follows the host's cookie (client_intercept).
    st.host->intercept = client_intercept;
    st.to = a;
    st.data = data;
    st.phase = Phase::asking;
    st.started_ms = st.sent_ms = now_ms();
    send_exchange(st.to, cookie::Kind::ask, 0);
    return true;
}

void set_about(const discover::About& about, uint8_t (*free_seats)()) {
    st.about = about;
    st.free_seats = free_seats;
}

int half_open() {
    if (!st.host) return 0;
    int n = 0;
    for (std::size_t i = 0; i < st.host->peerCount; ++i) n += half_open(st.host->peers[i]);
    return n;
}

uint64_t cookie_at(uint32_t ip, uint16_t port, uint64_t ms) {
    return cookie::of(st.key, ip, port, ms / cookie::SLOT_MS);
}

uint64_t clock_ms() { return now_ms(); }

Traffic traffic() {
    if (!st.host) return {};
    return {st.host->totalSentData, st.host->totalSentPackets, st.host->totalReceivedData,
            st.host->totalReceivedPackets};
}

}  // namespace plat::net::enet
