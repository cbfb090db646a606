// The browsers' transport: HTTP and a WebSocket on the host's TCP port, through libwebsockets.
// Its service loop runs in a thread of its own (this build of the library cannot join another
// loop's poll). What a browser sends is put into a bounded queue for the game, and an eventfd
// wakes the game's one wait point; what the game sends waits in a queue per client, with a cap,
// until the client's socket takes it. Everything the two threads share is under one mutex.
#include <arpa/inet.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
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

// Each connection's own data, zeroed by the library.
struct Conn {
    int slot1;       // the slot + 1, 0 for none (a page load)
    int64_t second;  // the second its messages are counted in, and their count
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
    std::vector<std::string> files;  // the site's names, the only ones served
    lws_retry_bo_t retry{};
    // Shared.
    std::mutex m;
    Slot slots[WEB_PEERS];
    std::deque<InEvent> in;
    // The service thread's own: connections counted by address, by their descriptor from
    // their accepting until the library makes their connection, then by that.
    std::map<int, std::string> fd_address;
    std::map<const lws*, std::string> wsi_address;
    std::map<std::string, int> per_address;
    int connections = 0;
    std::string out_buf;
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
    return lws_http_transaction_completed(wsi) ? -1 : 0;
}

int serve_http(lws* wsi, const char* uri) {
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
    unsigned char extra[256];
    unsigned char* p = extra;
    if (!add_common(wsi, &p, extra + sizeof extra)) return -1;
    const std::string file = srv->site.folder + "/" + name;
    const int n =
        lws_serve_http_file(wsi, file.c_str(), type_of(name), reinterpret_cast<const char*>(extra),
                            static_cast<int>(p - extra));
    if (n < 0) return -1;
    if (n > 0) return lws_http_transaction_completed(wsi) ? -1 : 0;
    return 0;
}

std::string header(lws* wsi, lws_token_indexes t) {
    char buf[256];
    const int n = lws_hdr_copy(wsi, buf, sizeof buf, t);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// A WebSocket only at its own address, only for a host with the page, and only from a page
// the host served: its Origin is the Host it asked.
bool socket_allowed(lws* wsi) {
    if (srv->site.folder.empty()) return false;
    std::string uri = header(wsi, WSI_TOKEN_GET_URI);
    uri = uri.substr(0, uri.find('?'));
    const std::string host = header(wsi, WSI_TOKEN_HOST);
    return uri == SOCKET_PATH && !host.empty() && header(wsi, WSI_TOKEN_ORIGIN) == "http://" + host;
}

int on_established(lws* wsi, Conn* c) {
    std::lock_guard lock(srv->m);
    for (int i = 0; i < WEB_PEERS; ++i) {
        Slot& s = srv->slots[i];
        if (s.state != SlotState::free) continue;
        s = Slot{};
        s.state = SlotState::open;
        s.wsi = wsi;
        const auto a = srv->wsi_address.find(wsi);
        s.address = a != srv->wsi_address.end() ? a->second : "?";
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
    const int64_t second = static_cast<int64_t>(lws_now_usecs() / 1000000);
    if (second != c->second) c->in_second = 0;
    c->second = second;
    std::lock_guard lock(srv->m);
    Slot& s = srv->slots[c->slot1 - 1];
    if (s.in >= MAX_IN || ++c->in_second > MAX_PER_SECOND) {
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

void uncount(const std::string& address) {
    const std::string ip = without_port(address);
    --srv->connections;
    if (--srv->per_address[ip] <= 0) srv->per_address.erase(ip);
}

// A new TCP connection, before anything is read from it: within the caps, counted by address.
int on_accept(void* user) {
    auto* a = static_cast<lws_filter_network_conn_args*>(user);
    if (!a) return 1;
    // A descriptor accepted before whose connection was never made is free again.
    if (const auto old = srv->fd_address.find(a->accept_fd); old != srv->fd_address.end()) {
        uncount(old->second);
        srv->fd_address.erase(old);
    }
    const std::string address = ip_of(a->cli_addr);
    const std::string ip = without_port(address);
    const auto from = srv->per_address.find(ip);
    if (srv->connections >= MAX_CONNECTIONS ||
        (from != srv->per_address.end() && from->second >= PER_ADDRESS))
        return 1;
    ++srv->per_address[ip];
    ++srv->connections;
    srv->fd_address[a->accept_fd] = address;
    return 0;
}

void on_made(lws* wsi) {
    const auto a = srv->fd_address.find(lws_get_socket_fd(wsi));
    if (a == srv->fd_address.end()) return;
    srv->wsi_address[wsi] = a->second;
    srv->fd_address.erase(a);
}

void on_destroy(lws* wsi) {
    const auto a = srv->wsi_address.find(wsi);
    if (a == srv->wsi_address.end()) return;
    uncount(a->second);
    srv->wsi_address.erase(a);
}

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len) {
    auto* c = static_cast<Conn*>(user);
    switch (reason) {
    case LWS_CALLBACK_FILTER_NETWORK_CONNECTION: return on_accept(user);
    case LWS_CALLBACK_SERVER_NEW_CLIENT_INSTANTIATED: on_made(wsi); return 0;
    case LWS_CALLBACK_WSI_DESTROY: on_destroy(wsi); return 0;
    case LWS_CALLBACK_HTTP: return serve_http(wsi, static_cast<const char*>(in));
    case LWS_CALLBACK_HTTP_BODY: return -1;
    case LWS_CALLBACK_HTTP_FILE_COMPLETION: return lws_http_transaction_completed(wsi) ? -1 : 0;
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: return socket_allowed(wsi) ? 0 : -1;
    case LWS_CALLBACK_ESTABLISHED: return on_established(wsi, c);
    case LWS_CALLBACK_RECEIVE: return on_receive(wsi, c, in, len);
    case LWS_CALLBACK_SERVER_WRITEABLE: return on_writeable(wsi, c);
    case LWS_CALLBACK_CLOSED: on_closed(c); return 0;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED: on_cancelled(); return 0;
    default: return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

const lws_protocols protocols[] = {
    {"coil", callback, sizeof(Conn), MAX_MESSAGE, 0, nullptr, 0},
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

void disconnect(int peer, uint32_t reason) {
    if (!srv) return;
    {
        std::lock_guard lock(srv->m);
        Slot* s = open_slot(peer);
        if (!s) return;
        s->closing = true;
        s->code = CLOSE_BASE + static_cast<int>(std::min<uint32_t>(reason, 999));
    }
    lws_cancel_service(srv->ctx);
}

void drop(int peer, uint32_t reason) {
    if (!srv) return;
    {
        std::lock_guard lock(srv->m);
        Slot* s = open_slot(peer);
        if (!s) return;
        s->cut = true;
        s->code = CLOSE_BASE + static_cast<int>(std::min<uint32_t>(reason, 999));
        s->out.clear();
        s->out_bytes = 0;
    }
    lws_cancel_service(srv->ctx);
}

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

}  // namespace

const Side SIDE{service,   send,       flush, disconnect, drop,
                close_all, address_of, ip_of, running,    wake_fd};

bool listen(const std::string& address, uint16_t port, const Site& site, std::string& error) {
    auto* s = new Server;
    s->site = site;
    if (!site.folder.empty()) {
        std::error_code ec;
        // Not the service worker: a page from a host is always the host's own, never a copy a
        // browser kept, and a browser that kept one drops it once the worker is gone.
        for (const auto& e : std::filesystem::directory_iterator(site.folder, ec))
            if (e.is_regular_file(ec) && e.path().filename() != "sw.js")
                s->files.push_back(e.path().filename().string());
    }
    s->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (s->wake < 0) {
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
    info.fd_limit_per_thread = MAX_CONNECTIONS + 16;
    info.count_threads = 1;
    info.timeout_secs = HTTP_IDLE_S;
    info.keepalive_timeout = HTTP_IDLE_S;
    info.max_http_header_data = 2048;
    info.max_http_header_pool = 16;
    info.retry_and_idle_policy = &s->retry;
    srv = s;
    s->ctx = lws_create_context(&info);
    if (!s->ctx) {
        close(s->wake);
        delete s;
        srv = nullptr;
        error = "cannot listen on TCP port " + std::to_string(port) +
                (address.empty() ? "" : " of " + address) + " (is it in use?)";
        return false;
    }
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

}  // namespace plat::net::ws
