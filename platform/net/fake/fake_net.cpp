#include "platform/net/fake/fake_net.h"

#include <algorithm>
#include <deque>

#include "platform/clock.h"
#include "platform/net/net.h"

namespace plat::net {

namespace {

enum class Role { none, host, client };

// A message on its way to the other end, with the time it arrives.
struct Message {
    uint64_t due = 0;   // when it arrives
    std::string bytes;  // the message
};

// The other end of one connection: what the game sees of it, and what it got.
struct Remote {
    bool used = false;    // a connection is in this slot, until the game has heard of its end
    bool open = false;    // the game's side of it is connected: it came, and nobody ended it
    bool gone = false;    // the test's end hung up: what the game sends is lost
    std::string address;  // "a.b.c.d:port"
    uint32_t ip = 0;
    std::deque<Message> inbox;  // what the game sent, by the time it arrives
    uint64_t last_out = 0;      // when the last of it arrives: nothing arrives before it
    uint64_t last_in = 0;       // the same for what goes to the game
    fake::End end;              // how the game ended it
    uint64_t end_due = 0;       // when that arrives
};

// An event on its way to the game.
struct Incoming {
    uint64_t due = 0;                  // when it arrives
    EventKind kind = EventKind::came;  // the event, as the game's handler gets it
    int peer = 0;
    uint32_t data = 0;  // came: the connect data; went: the reason
    std::string bytes;  // message: its bytes
};

// The fake network of the process; every member has its program-start value, and
// fake::reset puts them back.
struct FakeNetState {
    Role role = Role::none;
    void (*handler)(const Event&) = nullptr;  // takes the events service hands on
    bool servicing = false;                   // within the handler: service does nothing
    Remote remotes[MAX_PEERS];                // the other ends, by peer slot
    std::deque<Incoming> events;              // to the game, each connection's in the order sent
    fake::Faults faults;
    uint64_t random = 1;       // the faults' generator
    std::string host_address;  // client: where the game connected to
    uint32_t data = 0;         // client: its connect data
    Traffic counts;            // what the game sent and took
    bool keep = true;          // what the game sends is kept for the other end
};
FakeNetState st;

uint32_t next_random() {
    // xorshift64: the same faults for the same seed.
    st.random ^= st.random << 13;
    st.random ^= st.random >> 7;
    st.random ^= st.random << 17;
    return static_cast<uint32_t>(st.random >> 16);
}

// When a message sent now (or at the later time from) arrives, after last (which it becomes).
uint64_t arrival(uint64_t& last, uint64_t from = 0) {
    uint64_t t = std::max(ticks_ms(), from) + st.faults.delay_ms;
    if (st.faults.jitter_ms > 0) t += next_random() % (st.faults.jitter_ms + 1);
    last = std::max(last, t);
    return last;
}

void to_game(int peer, EventKind kind, uint32_t data, std::string_view bytes = {},
             uint64_t sent_at = 0) {
    Remote& r = st.remotes[peer];
    Incoming e;
    e.due = arrival(r.last_in, sent_at);
    e.kind = kind;
    e.peer = peer;
    e.data = data;
    e.bytes.assign(bytes);
    st.events.push_back(std::move(e));
}

// The numbers of "a.b.c.d:port" as one, 0 for anything else.
uint32_t ip_number(const std::string& address) {
    uint32_t ip = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t end = pos;
        uint32_t v = 0;
        while (end < address.size() && address[end] >= '0' && address[end] <= '9' && v < 256)
            v = v * 10 + static_cast<uint32_t>(address[end++] - '0');
        if (end == pos || v > 255) return 0;
        ip = ip << 8 | v;
        pos = end + 1;
        if (end >= address.size() || address[end] != (part < 3 ? '.' : ':')) return 0;
    }
    return ip;
}

// The game ends a connection: the other end learns it, the game hears of the end later.
void end_by_game(int peer, uint32_t reason, fake::Ended how) {
    if (peer < 0 || peer >= MAX_PEERS || !st.remotes[peer].open) return;
    Remote& r = st.remotes[peer];
    r.open = false;
    if (how == fake::Ended::at_once) {
        // What had not arrived is lost.
        const uint64_t now = ticks_ms();
        std::erase_if(r.inbox, [now](const Message& m) { return m.due > now; });
        r.last_out = now;
    }
    r.end = {how, reason};
    r.end_due = arrival(r.last_out);
    // The game's own end comes back to it as ENet's does, once the other side has answered.
    to_game(peer, EventKind::went, 0, {}, std::max(r.end_due, ticks_ms() + 1));
}

}  // namespace

bool listen(const std::string&, uint16_t, std::string&) {
    st.role = Role::host;
    return true;
}

bool listen_address(const std::string& address, std::string& ip, std::string&) {
    ip = address;
    return true;
}

bool listen_web(const std::string&, uint16_t, const Site&, std::string&) { return true; }

bool connect(const std::string& address, uint16_t port, uint32_t data, std::string&,
             const std::string&) {
    st.role = Role::client;
    st.host_address = address + ":" + std::to_string(port);
    st.data = data;
    // What the test's host has set up for the connection stays.
    st.remotes[0].used = true;
    st.remotes[0].address = st.host_address;
    return true;
}

void set_handler(void (*handler)(const Event&)) { st.handler = handler; }

void service() {
    if (st.servicing) return;
    st.servicing = true;
    int events = 0;
    for (std::size_t i = 0; i < st.events.size() && events < EVENTS_PER_SERVICE;) {
        if (st.events[i].due > ticks_ms()) {
            ++i;
            continue;
        }
        // Out of the queue first: the handler may add to it.
        const Incoming e = std::move(st.events[i]);
        st.events.erase(st.events.begin() + static_cast<std::ptrdiff_t>(i));
        Remote& r = st.remotes[e.peer];
        if (e.kind == EventKind::came) r.open = true;
        if (e.kind == EventKind::message) {
            if (!r.open) continue;
            ++st.counts.received_datagrams;
            st.counts.received_bytes += e.bytes.size();
        }
        if (e.kind == EventKind::went) {
            r.open = false;
            r.used = false;
        }
        ++events;
        if (st.handler) st.handler(Event{e.kind, e.peer, e.data, e.bytes});
    }
    st.servicing = false;
}

void send(int peer, std::string_view bytes) { queue(peer, bytes); }

void queue(int peer, std::string_view bytes) {
    if (peer < 0 || peer >= MAX_PEERS || !st.remotes[peer].open) return;
    Remote& r = st.remotes[peer];
    ++st.counts.sent_datagrams;
    st.counts.sent_bytes += bytes.size();
    if (!r.gone && st.keep) r.inbox.push_back({arrival(r.last_out), std::string(bytes)});
}

void flush() {}

void disconnect(int peer, uint32_t reason) { end_by_game(peer, reason, fake::Ended::after_sent); }

void drop(int peer, uint32_t reason) { end_by_game(peer, reason, fake::Ended::at_once); }

void close_all(uint32_t reason, int) {
    for (int i = 0; i < MAX_PEERS; ++i) {
        Remote& r = st.remotes[i];
        if (!r.open) continue;
        r.open = false;
        r.end = {fake::Ended::after_sent, reason};
        r.end_due = arrival(r.last_out);
    }
    st.events.clear();
    st.handler = nullptr;
    st.role = Role::none;
}

std::string address_of(int peer) {
    if (peer < 0 || peer >= MAX_PEERS || !st.remotes[peer].open) return "";
    return st.remotes[peer].address;
}

uint32_t ip_of(int peer) {
    if (peer < 0 || peer >= MAX_PEERS || !st.remotes[peer].open) return 0;
    return st.remotes[peer].ip;
}

// The link's delay both ways, and its jitter's mean; nothing is lost.
PeerLink link_of(int peer) {
    if (peer < 0 || peer >= MAX_PEERS || !st.remotes[peer].open) return {};
    return {2 * st.faults.delay_ms + st.faults.jitter_ms, 0};
}

// The fake machine has one network, the loopback's.
std::vector<std::string> own_addresses() { return {"127.0.0.1"}; }

bool running() { return st.role != Role::none; }

Traffic traffic() { return st.counts; }

int socket_fd() { return -1; }

// No local network here: a host is never asked for, and nothing answers.
void set_about(const discover::About&, uint8_t (*)()) {}

bool find_hosts(uint16_t, uint32_t, std::vector<Found>& found, std::string&) {
    found.clear();
    return true;
}

namespace fake {

void reset() { st = FakeNetState{}; }

void keep_received(bool keep) { st.keep = keep; }

void set_faults(const Faults& f) {
    st.faults = f;
    st.random = f.seed ? f.seed : 1;
}

int client_connects(const std::string& address, uint32_t data) {
    if (st.role != Role::host) return -1;
    for (int i = 0; i < ENET_PEERS; ++i) {
        Remote& r = st.remotes[i];
        if (r.used) continue;
        r = Remote{};
        r.used = true;
        r.address = address;
        r.ip = ip_number(address);
        to_game(i, EventKind::came, data);
        return i;
    }
    return -1;
}

void client_sends(int peer, std::string_view bytes) {
    if (peer < 0 || peer >= MAX_PEERS || !st.remotes[peer].used || st.remotes[peer].gone) return;
    to_game(peer, EventKind::message, 0, bytes);
}

void client_hangs_up(int peer, uint32_t reason) {
    if (peer < 0 || peer >= MAX_PEERS || !st.remotes[peer].used || st.remotes[peer].gone) return;
    st.remotes[peer].gone = true;
    to_game(peer, EventKind::went, reason);
}

std::string connected_to() { return st.host_address; }
uint32_t connect_data() { return st.data; }

// The host's part is played before the game connects: its connection is set up for it.
Remote& host_end() {
    Remote& r = st.remotes[0];
    if (!r.used) {
        r = Remote{};
        r.used = true;
    }
    return r;
}

void host_accepts(uint64_t at_ms) {
    host_end();
    to_game(0, EventKind::came, 0, {}, at_ms);
}
void host_sends(std::string_view bytes, uint64_t at_ms) {
    host_end();
    to_game(0, EventKind::message, 0, bytes, at_ms);
}
void host_ends(uint32_t reason, uint64_t at_ms) {
    host_end();
    to_game(0, EventKind::went, reason, {}, at_ms);
}

std::vector<std::string> take_received(int peer) {
    std::vector<std::string> out;
    if (peer < 0 || peer >= MAX_PEERS) return out;
    Remote& r = st.remotes[peer];
    while (!r.inbox.empty() && r.inbox.front().due <= ticks_ms()) {
        out.push_back(std::move(r.inbox.front().bytes));
        r.inbox.pop_front();
    }
    return out;
}

End ended(int peer) {
    if (peer < 0 || peer >= MAX_PEERS) return {};
    const Remote& r = st.remotes[peer];
    return r.end.how != Ended::no && r.end_due <= ticks_ms() ? r.end : End{};
}

}  // namespace fake

}  // namespace plat::net
