// The browsers' transport: HTTP and a WebSocket on the host's TCP port, through libwebsockets.
// Its service loop runs in a thread of its own (this build of the library cannot join another
// loop's poll). What a browser sends is put into a bounded queue for the game, and an eventfd
// wakes the game's one wait point; what the game sends waits in a queue per client, with a cap,
// until the client's socket takes it. Everything the two threads share is under one mutex.
// The HTTP side holds out slow and idle connections (caps by address, a deadline for a whole
// request); a WebSocket is taken only from the host's own page at an address of this host.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <libwebsockets.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/side.h"

namespace plat::net::ws {

namespace {

// TCP connections in all, page loads and WebSockets, and from one address (a browser opens a
// few at once to load a page).
constexpr int MAX_CONNECTIONS = 64;
constexpr int PER_ADDRESS = 12;
// A client's message, reassembled from its fragments, its messages waiting for the game, and
// its messages in one second (a client sends one a pass at most, and 128 passes a second is the
// game's fastest).
constexpr std::size_t MAX_MESSAGE = 256;
constexpr int MAX_IN = 32;
constexpr int MAX_PER_SECOND = 256;
// Bytes waiting for one client: one that cannot keep up is cut off.
constexpr std::size_t MAX_OUT = 256 * 1024;
// A WebSocket is pinged after this long without traffic and closed after the second.
constexpr uint16_t PING_S = 2, HANGUP_S = 5;
// A plain HTTP connection that says nothing for this long is closed.
constexpr int HTTP_IDLE_S = 5;
// A connection that waits for its request (a new one, or a kept-alive one between two): its
// whole header must come within HEADER_S, however slowly it trickles in, and one address may
// have only so many waiting. A browser sends its request at once and opens about six
// connections to load a page. Past CROWDED connections in all, each new one closes the one that
// has waited longest, so that idle connections never hold a page load out.
constexpr int HEADER_S = 3;
constexpr int WAITING_PER_ADDRESS = 8;
constexpr int CROWDED = MAX_CONNECTIONS - 8;
// Connections being closed still hold a descriptor until the library has let them go.
constexpr int CLOSING_MARGIN = 8;
constexpr lws_usec_t SWEEP_US = 250 * 1000;
// The protocol of the WebSocket and of its relay's raw connections.
constexpr const char* PROTOCOL = "coil";

enum class SlotState { free, open, gone };

// A browser's WebSocket, as both threads see it.
struct Slot {
    SlotState state = SlotState::free;  // gone: closed, until the game has heard it
    lws* wsi = nullptr;
    std::string address;
    uint32_t ip = 0;              // its IPv4 address in network order
    std::deque<std::string> out;  // messages for the client
    std::size_t out_bytes = 0;
    bool closing = false;  // close once out is sent, with code
    bool cut = false;      // close at once
    int code = 0;
    int in = 0;  // its messages waiting for the game
};

struct InEvent {
    EventKind kind;
    int slot;
    std::string bytes;
};

// A TCP connection as the service thread counts it.
struct Link {
    std::string address;   // "a.b.c.d:port"
    lws_usec_t since = 0;  // when it began to wait for its request
    bool waiting = true;   // no whole request yet, or kept alive between two
    bool closing = false;  // closed by the host, not yet let go by the library
};

// A browser's frames on their way from its TCP socket to the library's WebSocket, which reads
// the other end of a socket pair instead: every frame's header is looked at first, as the
// library takes an unmasked frame of a client (a client must mask every frame). What the
// WebSocket writes goes the other way unchanged. Freed when its three ends are gone.
struct Relay {
    int slot = 0;           // the WebSocket's slot
    lws* ws = nullptr;      // the WebSocket, on one end of the pair
    lws* client = nullptr;  // the browser's TCP socket
    lws* pipe = nullptr;    // the pair's other end
    int pipe_fd = -1;       // its descriptor, which the library closes with it
    // The browser's frames: the header being read and the payload still to come.
    unsigned char head[14] = {};
    std::size_t head_got = 0;
    uint64_t payload = 0;
    bool refused = false;  // a frame was refused: nothing more is passed on
    bool closing = false;  // the WebSocket has ended: the TCP socket closes once flushed
};

// Each connection's own data, zeroed by the library.
struct Conn {
    Relay* relay;     // the WebSocket's relay, or the relay this raw end belongs to
    bool client_end;  // a relay's end: the browser's TCP socket, else the pair's
    int slot1;        // the slot + 1, 0 for none (a page load or a relay's end)
    int64_t second;   // the second its messages are counted in, and their count
    int in_second;
    std::size_t got;
    char rx[MAX_MESSAGE];
};

struct Server {
    lws_context* ctx = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    int wake = -1;  // the eventfd
    Site site;
    uint16_t port = 0;               // the TCP port listened on, which a Host must name
    int folder_fd = -1;              // the site's folder, opened without following a link
    std::vector<std::string> files;  // the site's regular files, the only ones served
    lws_retry_bo_t retry{};
    // Shared.
    std::mutex m;
    Slot slots[WEB_PEERS];
    std::deque<InEvent> in;
    // The service thread's own: connections by their descriptor from their accepting until
    // the library makes their connection, then by that.
    std::map<int, Link> accepted;
    std::map<lws*, Link> links;
    lws_sorted_usec_list_t sweep{};
    std::string out_buf;
    std::string relay_buf;  // bytes of the WebSocket for a browser's socket
};
Server* srv = nullptr;

void wake_game() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(srv->wake, &one, sizeof one);
}

// Under the lock: an event for the game. Messages stop at a cap; came and went always fit, as
// there is at most one of each per slot until the game has heard the went.
void push(EventKind kind, int slot, std::string_view bytes = {}) {
    srv->in.push_back({kind, slot, std::string(bytes)});
    wake_game();
}

std::string ip_of(const sockaddr_storage& a) {
    char ip[INET6_ADDRSTRLEN] = "?";
    uint16_t port = 0;
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, ip, sizeof ip);
        port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, ip, sizeof ip);
        port = ntohs(v6->sin6_port);
    }
    return std::string(ip) + ":" + std::to_string(port);
}

std::string without_port(const std::string& a) { return a.substr(0, a.rfind(':')); }

const char* type_of(const std::string& name) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
    };
    for (const auto& [ext, type] : types)
        if (name.size() > std::strlen(ext) && name.ends_with(ext)) return type;
    return "application/octet-stream";
}

// A request answered: a connection kept alive waits for its next one, with a new deadline.
int completed(lws* wsi) {
    if (lws_http_transaction_completed(wsi)) return -1;
    if (const auto l = srv->links.find(wsi); l != srv->links.end()) {
        l->second.waiting = true;
        l->second.since = lws_now_usecs();
    }
    return 0;
}

// A request has come whole: the connection no longer waits.
void busy(lws* wsi) {
    if (const auto l = srv->links.find(wsi); l != srv->links.end()) l->second.waiting = false;
}

// Headers of every answer: no browser keeps a copy without asking first, so that a host
// upgraded since never meets an old page.
bool add_common(lws* wsi, unsigned char** p, unsigned char* end) {
    static const char no_cache[] = "no-cache";
    static const char nosniff[] = "nosniff";
    return lws_add_http_header_by_name(wsi,
                                       reinterpret_cast<const unsigned char*>("cache-control:"),
                                       reinterpret_cast<const unsigned char*>(no_cache),
                                       sizeof no_cache - 1, p, end) == 0 &&
           lws_add_http_header_by_name(
               wsi, reinterpret_cast<const unsigned char*>("x-content-type-options:"),
               reinterpret_cast<const unsigned char*>(nosniff), sizeof nosniff - 1, p, end) == 0;
}

// An answer held in memory.
int answer(lws* wsi, unsigned code, const char* type, const std::string& body) {
    unsigned char head[LWS_PRE + 1024];
    unsigned char* start = head + LWS_PRE;
    unsigned char* p = start;
    unsigned char* end = head + sizeof head - 1;
    if (lws_add_http_common_headers(wsi, code, type, body.size(), &p, end) != 0 ||
        !add_common(wsi, &p, end) || lws_finalize_write_http_header(wsi, start, &p, end) != 0)
        return -1;
    std::string buf(LWS_PRE, '\0');
    buf += body;
    if (!body.empty() &&
        lws_write(wsi, reinterpret_cast<unsigned char*>(buf.data() + LWS_PRE), body.size(),
                  LWS_WRITE_HTTP_FINAL) < static_cast<int>(body.size()))
        return -1;
    return completed(wsi);
}

int serve_http(lws* wsi, const char* uri) {
    busy(wsi);
    // Nothing but GET: no upload, no other method.
    if (lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) <= 0)
        return answer(wsi, HTTP_STATUS_METHOD_NOT_ALLOWED, "text/plain", "GET only\n");
    if (srv->site.folder.empty())
        return answer(wsi, 200, "text/html; charset=utf-8", srv->site.page);
    std::string path(uri ? uri : "");
    path = path.substr(0, path.find('?'));
    if (path == MARKER_PATH) return answer(wsi, 200, "application/json", srv->site.marker);
    const std::string name =
        path == "/" ? "index.html" : path.substr(std::min<std::size_t>(1, path.size()));
    if (std::find(srv->files.begin(), srv->files.end(), name) == srv->files.end())
        return answer(wsi, HTTP_STATUS_NOT_FOUND, "text/plain", "not found\n");
    // The file itself, never a link put in its place since: the library is given the file
    // opened here, by its descriptor.
    const int fd = openat(srv->folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        return answer(wsi, HTTP_STATUS_NOT_FOUND, "text/plain", "not found\n");
    }
    unsigned char extra[256];
    unsigned char* p = extra;
    int n = -1;
    if (add_common(wsi, &p, extra + sizeof extra)) {
        const std::string file = "/proc/self/fd/" + std::to_string(fd);
        n = lws_serve_http_file(wsi, file.c_str(), type_of(name),
                                reinterpret_cast<const char*>(extra), static_cast<int>(p - extra));
    }
    close(fd);
    if (n < 0) return -1;
    return n > 0 ? completed(wsi) : 0;
}

std::string header(lws* wsi, lws_token_indexes t) {
    char buf[256];
    const int n = lws_hdr_copy(wsi, buf, sizeof buf, t);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

// Whether an IPv4 address (network order) is one of this machine's: the loopback network, or
// an address of one of its interfaces now.
bool own_ip(in_addr_t ip) {
    if ((ntohl(ip) >> 24) == 127) return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* i = list; i && !found; i = i->ifa_next)
        found = i->ifa_addr && i->ifa_addr->sa_family == AF_INET &&
                reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == ip;
    freeifaddrs(list);
    return found;
}

// Whether a Host header names this host at its port: an IPv4 address of the machine,
// localhost, or the name it was told to listen by. Any other name is a page of another site
// whose name now leads here (a rebinding), whatever its Origin says.
bool host_is_ours(const std::string& host) {
    const std::size_t colon = host.rfind(':');
    const std::string name = lower(host.substr(0, colon));
    const std::string port = colon == std::string::npos ? "80" : host.substr(colon + 1);
    if (name.empty() || port != std::to_string(srv->port)) return false;
    if (name == "localhost" || (!srv->site.name.empty() && name == lower(srv->site.name)))
        return true;
    in_addr ip{};
    return inet_pton(AF_INET, name.c_str(), &ip) == 1 && own_ip(ip.s_addr);
}

// A WebSocket only at its own address, only for a host with the page, only at an address of
// this host, and only from a page the host served: its whole Origin is the Host it asked.
bool socket_allowed(lws* wsi) {
    busy(wsi);
    if (srv->site.folder.empty()) return false;
    std::string uri = header(wsi, WSI_TOKEN_GET_URI);
    uri = uri.substr(0, uri.find('?'));
    const std::string host = header(wsi, WSI_TOKEN_HOST);
    return uri == SOCKET_PATH && host_is_ours(host) &&
           header(wsi, WSI_TOKEN_ORIGIN) == "http://" + host;
}

// Whether the browser's bytes are whole masked frames so far (the header of each is followed
// across the pieces the bytes come in).
bool masked_frames(Relay& r, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        if (r.payload > 0) {
            const std::size_t skip = static_cast<std::size_t>(std::min<uint64_t>(r.payload, n));
            r.payload -= skip;
            p += skip;
            n -= skip;
            continue;
        }
        r.head[r.head_got++] = *p++;
        --n;
        if (r.head_got < 2) continue;
        if (!(r.head[1] & 0x80)) return false;
        const unsigned len7 = r.head[1] & 0x7f;
        const std::size_t lengths = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
        if (r.head_got < 2 + lengths + 4) continue;
        r.payload = len7;
        if (lengths) {
            r.payload = 0;
            for (std::size_t i = 2; i < 2 + lengths; ++i) r.payload = r.payload << 8 | r.head[i];
        }
        r.head_got = 0;
    }
    return true;
}

void let_go(Relay* r, lws* Relay::*end) {
    r->*end = nullptr;
    if (!r->ws && !r->client && !r->pipe) delete r;
}

// The WebSocket ends with code (after what is queued for it has gone out).
void cut(Relay& r, int code) {
    // Without its WebSocket the slot may be another's already.
    if (!r.ws) return;
    {
        std::lock_guard lock(srv->m);
        Slot& s = srv->slots[r.slot];
        if (s.state == SlotState::open && !s.cut) {
            s.cut = true;
            s.code = code;
        }
    }
    lws_callback_on_writable(r.ws);
}

lws* adopt(lws* wsi, int fd, Relay* r, bool client_end) {
    // Nothing accepted on this descriptor is waiting any more: it is the relay's.
    srv->accepted.erase(fd);
    lws_sock_file_fd_type d{};
    d.sockfd = fd;
    lws* end =
        lws_adopt_descriptor_vhost(lws_get_vhost(wsi), LWS_ADOPT_SOCKET, d, PROTOCOL, nullptr);
    if (!end) return nullptr;
    auto* c = static_cast<Conn*>(lws_wsi_user(end));
    c->relay = r;
    c->client_end = client_end;
    return end;
}

// The WebSocket is moved onto a socket pair, the browser's socket and the pair's other end
// adopted as raw connections of the relay; false when that fails.
bool start_relay(lws* wsi, Conn* c, int slot) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return false;
    const int fd = lws_get_socket_fd(wsi);
    const int client = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (client < 0 || dup3(pair[0], fd, O_CLOEXEC) < 0) {
        if (client >= 0) close(client);
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    close(pair[0]);
    auto* r = new Relay;
    r->slot = slot;
    r->ws = wsi;
    r->pipe_fd = pair[1];
    c->relay = r;
    r->client = adopt(wsi, client, r, true);
    r->pipe = adopt(wsi, pair[1], r, false);
    if (r->client && r->pipe) return true;
    // The library closed what it could not adopt; the rest ends with the WebSocket, and the
    // relay once its ends are gone.
    c->relay = nullptr;
    r->ws = nullptr;
    if (!r->client && !r->pipe) {
        delete r;
        return false;
    }
    if (r->client) lws_set_timeout(r->client, PENDING_TIMEOUT_HTTP_CONTENT, LWS_TO_KILL_ASYNC);
    if (r->pipe) lws_set_timeout(r->pipe, PENDING_TIMEOUT_HTTP_CONTENT, LWS_TO_KILL_ASYNC);
    return false;
}

int on_relay_rx(Conn* c, const void* in, std::size_t len) {
    if (!c || !c->relay) return -1;
    Relay& r = *c->relay;
    if (c->client_end) {
        if (r.refused || !r.pipe) return 0;
        if (!masked_frames(r, static_cast<const unsigned char*>(in), len)) {
            r.refused = true;
            cut(r, LWS_CLOSE_STATUS_PROTOCOL_ERR);
            return 0;
        }
        // The WebSocket reads its end at once: a pair that is full is a flood.
        if (::send(r.pipe_fd, in, len, MSG_NOSIGNAL) != static_cast<ssize_t>(len)) {
            r.refused = true;
            cut(r, LWS_CLOSE_STATUS_POLICY_VIOLATION);
        }
        return 0;
    }
    if (!r.client) return 0;
    srv->relay_buf.assign(LWS_PRE, '\0');
    srv->relay_buf.append(static_cast<const char*>(in), len);
    if (lws_write(r.client, reinterpret_cast<unsigned char*>(srv->relay_buf.data() + LWS_PRE), len,
                  LWS_WRITE_RAW) < static_cast<int>(len))
        return -1;
    // A browser that does not read holds the WebSocket's writes back, so that its queue fills.
    if (lws_partial_buffered(r.client)) {
        lws_rx_flow_control(r.pipe, 0);
        lws_callback_on_writable(r.client);
    }
    return 0;
}

int on_relay_writeable(Conn* c) {
    if (!c || !c->relay) return -1;
    Relay& r = *c->relay;
    if (!c->client_end || lws_partial_buffered(r.client)) return 0;
    if (r.closing) return -1;
    if (r.pipe) lws_rx_flow_control(r.pipe, 1);
    return 0;
}

void on_relay_close(Conn* c) {
    Relay* r = c ? c->relay : nullptr;
    if (!r) return;
    c->relay = nullptr;
    if (c->client_end) {
        // The browser has gone: so does the WebSocket, by its end of the pair.
        if (r->pipe) lws_set_timeout(r->pipe, PENDING_TIMEOUT_HTTP_CONTENT, LWS_TO_KILL_ASYNC);
        let_go(r, &Relay::client);
        return;
    }
    // The WebSocket has ended: the browser's socket once what it was sent has gone out.
    r->closing = true;
    if (r->client) lws_callback_on_writable(r->client);
    let_go(r, &Relay::pipe);
}

int on_established(lws* wsi, Conn* c) {
    std::lock_guard lock(srv->m);
    for (int i = 0; i < WEB_PEERS; ++i) {
        Slot& s = srv->slots[i];
        if (s.state != SlotState::free) continue;
        if (!start_relay(wsi, c, i)) return -1;
        s = Slot{};
        s.state = SlotState::open;
        s.wsi = wsi;
        const auto l = srv->links.find(wsi);
        s.address = l != srv->links.end() ? l->second.address : "?";
        in_addr ip{};
        if (inet_pton(AF_INET, without_port(s.address).c_str(), &ip) == 1) s.ip = ip.s_addr;
        c->slot1 = i + 1;
        c->got = 0;
        push(EventKind::came, i);
        return 0;
    }
    return -1;
}

int on_receive(lws* wsi, Conn* c, const void* in, std::size_t len) {
    if (c->slot1 == 0) return -1;
    // Every piece counts against the cap as it comes, so that a message of endless empty
    // fragments is a flood too.
    const int64_t second = static_cast<int64_t>(lws_now_usecs() / 1000000);
    if (second != c->second) c->in_second = 0;
    c->second = second;
    if (++c->in_second > MAX_PER_SECOND) {
        lws_close_reason(wsi, LWS_CLOSE_STATUS_POLICY_VIOLATION, nullptr, 0);
        return -1;
    }
    if (!lws_frame_is_binary(wsi)) {
        lws_close_reason(wsi, LWS_CLOSE_STATUS_UNACCEPTABLE_OPCODE, nullptr, 0);
        return -1;
    }
    if (c->got + len + lws_remaining_packet_payload(wsi) > MAX_MESSAGE) {
        lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
        return -1;
    }
    std::memcpy(c->rx + c->got, in, len);
    c->got += len;
    if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0) return 0;
    std::lock_guard lock(srv->m);
    Slot& s = srv->slots[c->slot1 - 1];
    if (s.in >= MAX_IN) {
        // More than the game takes between two of its wait points, or than a player sends: a
        // flood.
        lws_close_reason(wsi, LWS_CLOSE_STATUS_POLICY_VIOLATION, nullptr, 0);
        return -1;
    }
    ++s.in;
    push(EventKind::message, c->slot1 - 1, std::string_view(c->rx, c->got));
    c->got = 0;
    return 0;
}

int on_writeable(lws* wsi, Conn* c) {
    if (c->slot1 == 0) return 0;
    std::unique_lock lock(srv->m);
    Slot& s = srv->slots[c->slot1 - 1];
    if (s.cut) {
        // Dropped by the game with its reason, or cut off for being too slow.
        lws_close_reason(
            wsi, s.code ? static_cast<lws_close_status>(s.code) : LWS_CLOSE_STATUS_POLICY_VIOLATION,
            nullptr, 0);
        return -1;
    }
    if (s.out.empty()) {
        if (!s.closing) return 0;
        lws_close_reason(wsi, static_cast<lws_close_status>(s.code), nullptr, 0);
        return -1;
    }
    srv->out_buf.assign(LWS_PRE, '\0');
    srv->out_buf += s.out.front();
    s.out.pop_front();
    s.out_bytes -= srv->out_buf.size() - LWS_PRE;
    const bool more = !s.out.empty() || s.closing;
    lock.unlock();
    const std::size_t n = srv->out_buf.size() - LWS_PRE;
    if (lws_write(wsi, reinterpret_cast<unsigned char*>(srv->out_buf.data() + LWS_PRE), n,
                  LWS_WRITE_BINARY) < static_cast<int>(n))
        return -1;
    if (more) lws_callback_on_writable(wsi);
    return 0;
}

void on_closed(Conn* c) {
    if (c->relay) let_go(c->relay, &Relay::ws);
    c->relay = nullptr;
    if (c->slot1 == 0) return;
    std::lock_guard lock(srv->m);
    Slot& s = srv->slots[c->slot1 - 1];
    s.state = SlotState::gone;
    s.wsi = nullptr;
    s.out.clear();
    s.out_bytes = 0;
    push(EventKind::went, c->slot1 - 1);
    c->slot1 = 0;
}

// The game asked for something: the clients concerned are served.
void on_cancelled() {
    std::lock_guard lock(srv->m);
    for (Slot& s : srv->slots)
        if (s.state == SlotState::open && s.wsi && (!s.out.empty() || s.closing || s.cut))
            lws_callback_on_writable(s.wsi);
}

// Closes a connection from the service thread, again at each sweep until the library has let
// it go (what the library does when more bytes come may put its own deadline back).
void close_link(lws* wsi, Link& l) {
    l.closing = true;
    lws_set_timeout(wsi, PENDING_TIMEOUT_HTTP_CONTENT, LWS_TO_KILL_ASYNC);
}

// Every half second or so: connections whose request is late are closed.
void sweep(lws_sorted_usec_list_t* sul) {
    const lws_usec_t now = lws_now_usecs();
    for (auto& [wsi, l] : srv->links)
        if (l.closing || (l.waiting && now - l.since > HEADER_S * LWS_US_PER_SEC))
            close_link(wsi, l);
    lws_sul_schedule(srv->ctx, 0, sul, sweep, SWEEP_US);
}

// A new TCP connection, before anything is read from it: within the caps, counted by address.
int on_accept(void* user) {
    auto* a = static_cast<lws_filter_network_conn_args*>(user);
    if (!a) return 1;
    // A descriptor accepted before whose connection was never made is free again.
    srv->accepted.erase(a->accept_fd);
    const std::string address = ip_of(a->cli_addr);
    const std::string ip = without_port(address);
    int all = static_cast<int>(srv->accepted.size()), live = all, from = 0, waiting = 0;
    std::pair<lws*, Link*> oldest{nullptr, nullptr};
    for (const auto& [fd, l] : srv->accepted) from += without_port(l.address) == ip;
    for (auto& [wsi, l] : srv->links) {
        ++all;
        if (l.closing) continue;
        ++live;
        const bool same = without_port(l.address) == ip;
        from += same;
        waiting += same && l.waiting;
        if (l.waiting && (!oldest.second || l.since < oldest.second->since)) oldest = {wsi, &l};
    }
    if (from >= PER_ADDRESS || waiting >= WAITING_PER_ADDRESS) return 1;
    if (live >= CROWDED && oldest.second) {
        close_link(oldest.first, *oldest.second);
        --live;
    }
    if (live >= MAX_CONNECTIONS || all >= MAX_CONNECTIONS + CLOSING_MARGIN) return 1;
    srv->accepted[a->accept_fd] = Link{address, lws_now_usecs()};
    return 0;
}

void on_made(lws* wsi) {
    const auto a = srv->accepted.find(lws_get_socket_fd(wsi));
    if (a == srv->accepted.end()) return;
    srv->links[wsi] = a->second;
    srv->accepted.erase(a);
}

void on_destroy(lws* wsi) { srv->links.erase(wsi); }

// Nothing but a WebSocket is upgraded to: no HTTP/2.
int on_upgrade(const char* to) { return to && std::strcmp(to, "websocket") == 0 ? 0 : -1; }

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len) {
    auto* c = static_cast<Conn*>(user);
    switch (reason) {
    case LWS_CALLBACK_FILTER_NETWORK_CONNECTION: return on_accept(user);
    case LWS_CALLBACK_SERVER_NEW_CLIENT_INSTANTIATED: on_made(wsi); return 0;
    case LWS_CALLBACK_WSI_DESTROY: on_destroy(wsi); return 0;
    case LWS_CALLBACK_HTTP: return serve_http(wsi, static_cast<const char*>(in));
    case LWS_CALLBACK_HTTP_BODY: return -1;
    case LWS_CALLBACK_HTTP_FILE_COMPLETION: return completed(wsi);
    case LWS_CALLBACK_HTTP_CONFIRM_UPGRADE: return on_upgrade(static_cast<const char*>(in));
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: return socket_allowed(wsi) ? 0 : -1;
    case LWS_CALLBACK_ESTABLISHED: return on_established(wsi, c);
    case LWS_CALLBACK_RECEIVE: return on_receive(wsi, c, in, len);
    case LWS_CALLBACK_SERVER_WRITEABLE: return on_writeable(wsi, c);
    case LWS_CALLBACK_CLOSED: on_closed(c); return 0;
    case LWS_CALLBACK_RAW_RX: return on_relay_rx(c, in, len);
    case LWS_CALLBACK_RAW_WRITEABLE: return on_relay_writeable(c);
    case LWS_CALLBACK_RAW_CLOSE: on_relay_close(c); return 0;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED: on_cancelled(); return 0;
    default: return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

const lws_protocols protocols[] = {
    {PROTOCOL, callback, sizeof(Conn), MAX_MESSAGE, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

bool is_web(int peer) { return peer >= 0 && peer < WEB_PEERS; }

Slot* open_slot(int peer) {
    if (!srv || !is_web(peer)) return nullptr;
    Slot& s = srv->slots[peer];
    return s.state == SlotState::open && !s.closing && !s.cut ? &s : nullptr;
}

void stop_server() {
    srv->stop = true;
    lws_cancel_service(srv->ctx);
    if (srv->thread.joinable()) srv->thread.join();
    lws_context_destroy(srv->ctx);
    close(srv->wake);
    if (srv->folder_fd >= 0) close(srv->folder_fd);
    delete srv;
    srv = nullptr;
}

void service(void (*handler)(const Event&)) {
    if (!srv) return;
    uint64_t count;
    [[maybe_unused]] const ssize_t n = read(srv->wake, &count, sizeof count);
    // At most a service's worth; what is left wakes the next wait again.
    std::deque<InEvent> got;
    {
        std::lock_guard lock(srv->m);
        while (!srv->in.empty() && static_cast<int>(got.size()) < EVENTS_PER_SERVICE) {
            got.push_back(std::move(srv->in.front()));
            srv->in.pop_front();
            if (got.back().kind == EventKind::message) --srv->slots[got.back().slot].in;
        }
        if (!srv->in.empty()) wake_game();
    }
    const uint32_t data = srv->site.data;
    for (const InEvent& e : got) {
        if (handler) handler(Event{e.kind, e.slot, data, e.bytes});
        // The handler may have ended the server.
        if (!srv) return;
        if (e.kind == EventKind::went) {
            std::lock_guard lock(srv->m);
            srv->slots[e.slot].state = SlotState::free;
        }
    }
}

void send(int peer, std::string_view bytes) {
    if (!srv) return;
    {
        std::lock_guard lock(srv->m);
        Slot* s = open_slot(peer);
        if (!s) return;
        if (s->out_bytes + bytes.size() > MAX_OUT) {
            s->cut = true;
            s->out.clear();
            s->out_bytes = 0;
        } else {
            s->out.emplace_back(bytes);
            s->out_bytes += bytes.size();
        }
    }
    lws_cancel_service(srv->ctx);
}

// Ends a browser's connection with the reason: after what waits for it, or at once (cut) with
// that dropped.
void end_slot(int peer, uint32_t reason, bool cut) {
    if (!srv) return;
    {
        std::lock_guard lock(srv->m);
        Slot* s = open_slot(peer);
        if (!s) return;
        (cut ? s->cut : s->closing) = true;
        s->code = CLOSE_BASE + static_cast<int>(std::min<uint32_t>(reason, 999));
        if (cut) {
            s->out.clear();
            s->out_bytes = 0;
        }
    }
    lws_cancel_service(srv->ctx);
}

void disconnect(int peer, uint32_t reason) { end_slot(peer, reason, false); }

void drop(int peer, uint32_t reason) { end_slot(peer, reason, true); }

void close_all(uint32_t reason, int ms) {
    if (!srv) return;
    for (int i = 0; i < WEB_PEERS; ++i) disconnect(i, reason);
    // The clients hear the close once it is sent, or the time is up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        bool any = false;
        {
            std::lock_guard lock(srv->m);
            for (const Slot& s : srv->slots) any = any || s.state == SlotState::open;
        }
        if (!any || std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop_server();
}

std::string address_of(int peer) {
    if (!srv || !is_web(peer)) return "";
    std::lock_guard lock(srv->m);
    const Slot& s = srv->slots[peer];
    return s.state == SlotState::free ? "" : "web " + s.address;
}

uint32_t ip_of(int peer) {
    if (!srv || !is_web(peer)) return 0;
    std::lock_guard lock(srv->m);
    const Slot& s = srv->slots[peer];
    return s.state == SlotState::free ? 0 : s.ip;
}

bool running() { return srv != nullptr; }

int wake_fd() { return srv ? srv->wake : -1; }

// The browser sends each message as it is given.
void flush() {}

// The folder opened one name at a time from the root (or the working folder), none of them a
// link; -1 when that fails.
int open_folder(const std::string& folder) {
    int at = open(folder.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t from = 0;
    while (at >= 0 && from < folder.size()) {
        std::size_t to = folder.find('/', from);
        if (to == std::string::npos) to = folder.size();
        const std::string name = folder.substr(from, to - from);
        from = to + 1;
        if (name.empty() || name == ".") continue;
        const int next = openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(at);
        at = next;
    }
    if (at < 0) return -1;
    // Readable, for its list of files.
    const int fd = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(at);
    return fd;
}

// The regular files of the folder, no link among them. Not the service worker: a page from a
// host is always the host's own, never a copy a browser kept, and a browser that kept one drops
// it once the worker is gone.
std::vector<std::string> site_files(int folder_fd) {
    std::vector<std::string> files;
    DIR* dir = fdopendir(dup(folder_fd));
    if (!dir) return files;
    while (const dirent* e = readdir(dir)) {
        struct stat st {};
        const std::string name = e->d_name;
        if (name != "sw.js" && fstatat(folder_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            files.push_back(name);
    }
    closedir(dir);
    return files;
}

}  // namespace

// A browser's TCP connection gives no round trip nor loss of its own.
PeerLink link_of(int) { return {}; }

const Side SIDE{service,    send,  flush,   disconnect, drop,   close_all,
                address_of, ip_of, link_of, running,    wake_fd};

}  // namespace plat::net::ws

namespace plat::net {

bool listen_address(const std::string& address, std::string& ip, std::string& error) {
    in_addr a{};
    if (address.empty() || inet_pton(AF_INET, address.c_str(), &a) == 1) {
        ip = address;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || !found) {
        error = "cannot find the address of \"" + address + "\" to listen on";
        return false;
    }
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text,
              sizeof text);
    freeaddrinfo(found);
    ip = text;
    return true;
}

bool ws::listen(const std::string& address, uint16_t port, const Site& site, std::string& error) {
    auto* s = new Server;
    s->site = site;
    s->port = port;
    if (!site.folder.empty()) {
        s->folder_fd = open_folder(site.folder);
        if (s->folder_fd < 0) {
            error = "cannot open the browser build's folder " + site.folder + ": " +
                    std::strerror(errno);
            delete s;
            return false;
        }
        s->files = site_files(s->folder_fd);
    }
    s->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s->wake < 0) {
        if (s->folder_fd >= 0) close(s->folder_fd);
        delete s;
        error = "cannot make an eventfd for the web server";
        return false;
    }
    s->retry.secs_since_valid_ping = PING_S;
    s->retry.secs_since_valid_hangup = HANGUP_S;
    lws_set_log_level(0, nullptr);
    lws_context_creation_info info{};
    info.port = port;
    info.iface = address.empty() ? nullptr : address.c_str();
    info.protocols = protocols;
    info.options = LWS_SERVER_OPTION_DISABLE_IPV6;
    // Each WebSocket's relay has two descriptors more.
    info.fd_limit_per_thread = MAX_CONNECTIONS + CLOSING_MARGIN + 2 * WEB_PEERS + 16;
    info.count_threads = 1;
    info.timeout_secs = HTTP_IDLE_S;
    info.keepalive_timeout = HTTP_IDLE_S;
    info.max_http_header_data = 2048;
    // A header buffer for every connection: those that wait for their request hold none out.
    info.max_http_header_pool = MAX_CONNECTIONS + CLOSING_MARGIN;
    info.retry_and_idle_policy = &s->retry;
    srv = s;
    s->ctx = lws_create_context(&info);
    if (!s->ctx) {
        close(s->wake);
        if (s->folder_fd >= 0) close(s->folder_fd);
        delete s;
        srv = nullptr;
        error = "cannot listen on TCP port " + std::to_string(port) +
                (address.empty() ? "" : " of " + address) + " (is it in use?)";
        return false;
    }
    lws_sul_schedule(s->ctx, 0, &s->sweep, sweep, SWEEP_US);
    // The service thread takes no signal: they stay the game's.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    s->thread = std::thread([s] {
        while (!s->stop) lws_service(s->ctx, 0);
    });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

}  // namespace plat::net
