// Network play's transport in the browser: a client's one connection, a WebSocket to the host
// that served the page. The browser takes what arrives at any time, also while the program
// waits; it is kept in a queue, the program's wait ends, and the wait point hands it to the
// game's handler, as the native transport does.
#include <emscripten/websocket.h>

#include <deque>
#include <string>

#include "platform/backend.h"
#include "platform/net/net.h"

namespace plat::net {

namespace {

struct Arrived {
    EventKind kind;
    uint32_t data;
    std::string bytes;
};

// The page's connection; every member has its program-start value.
struct ClientState {
    EMSCRIPTEN_WEBSOCKET_T socket = 0;        // the WebSocket, from connect to its end; 0: none
    void (*handler)(const Event&) = nullptr;  // takes the events service hands on
    std::deque<Arrived> arrived;              // what the browser gave, for the next service
    // Within the handler: what arrives meanwhile waits for the next service.
    bool servicing = false;
};
ClientState st;

void add(EventKind kind, uint32_t data, std::string bytes = {}) {
    st.arrived.push_back({kind, data, std::move(bytes)});
    plat::wake();
}

EM_BOOL on_open(int, const EmscriptenWebSocketOpenEvent*, void*) {
    add(EventKind::came, 0);
    return EM_TRUE;
}

EM_BOOL on_message(int, const EmscriptenWebSocketMessageEvent* e, void*) {
    if (!e->isText)
        add(EventKind::message, 0,
            std::string(reinterpret_cast<const char*>(e->data), e->numBytes));
    return EM_TRUE;
}

EM_BOOL on_close(int, const EmscriptenWebSocketCloseEvent* e, void*) {
    const uint32_t reason = e->code >= CLOSE_BASE && e->code < CLOSE_BASE + 1000
                                ? static_cast<uint32_t>(e->code - CLOSE_BASE)
                                : 0;
    add(EventKind::went, reason);
    return EM_TRUE;
}

}  // namespace

bool listen(const std::string&, uint16_t, std::string& error) {
    error = "a page cannot host a game";
    return false;
}

bool listen_address(const std::string&, std::string&, std::string& error) {
    error = "a page cannot host a game";
    return false;
}

bool listen_web(const std::string&, uint16_t, const Site&, std::string& error) {
    error = "a page cannot host a game";
    return false;
}

bool connect(const std::string& address, uint16_t port, uint32_t, std::string& error,
             const std::string&) {
    EmscriptenWebSocketCreateAttributes a;
    emscripten_websocket_init_create_attributes(&a);
    const std::string url = "ws://" + address + ":" + std::to_string(port) + SOCKET_PATH;
    a.url = url.c_str();
    a.protocols = nullptr;
    a.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T s = emscripten_websocket_new(&a);
    if (s <= 0) {
        error = "cannot open a WebSocket to " + url;
        return false;
    }
    st.socket = s;
    emscripten_websocket_set_onopen_callback(s, nullptr, on_open);
    emscripten_websocket_set_onmessage_callback(s, nullptr, on_message);
    emscripten_websocket_set_onclose_callback(s, nullptr, on_close);
    return true;
}

void set_handler(void (*h)(const Event&)) { st.handler = h; }

void service() {
    if (st.servicing) return;
    st.servicing = true;
    while (!st.arrived.empty()) {
        const Arrived a = std::move(st.arrived.front());
        st.arrived.pop_front();
        if (a.kind == EventKind::went) {
            emscripten_websocket_delete(st.socket);
            st.socket = 0;
        }
        if (st.handler) st.handler(Event{a.kind, 0, a.data, a.bytes});
    }
    st.servicing = false;
}

void send(int, std::string_view bytes) {
    if (st.socket > 0)
        emscripten_websocket_send_binary(st.socket, const_cast<char*>(bytes.data()),
                                         static_cast<uint32_t>(bytes.size()));
}

// The browser sends each message as it is given.
void queue(int peer, std::string_view bytes) { send(peer, bytes); }
void flush() {}

void disconnect(int, uint32_t reason) {
    if (st.socket > 0)
        emscripten_websocket_close(st.socket, static_cast<unsigned short>(CLOSE_BASE + reason), "");
}

void drop(int peer, uint32_t reason) { disconnect(peer, reason); }

void close_all(uint32_t reason, int) {
    st.handler = nullptr;
    if (st.socket > 0) {
        emscripten_websocket_close(st.socket, static_cast<unsigned short>(CLOSE_BASE + reason), "");
        emscripten_websocket_delete(st.socket);
    }
    st.socket = 0;
    st.arrived.clear();
}

std::string address_of(int) { return ""; }

uint32_t ip_of(int) { return 0; }

PeerLink link_of(int) { return {}; }

// A page never hosts.
std::vector<std::string> own_addresses() { return {}; }

// The browser keeps the WebSocket's figures to itself.
Traffic traffic() { return {}; }

bool running() { return st.socket > 0; }

int socket_fd() { return -1; }

// The page joins the host that served it: it neither answers nor asks the local network.
void set_about(const discover::About&, uint8_t (*)()) {}
bool find_hosts(uint16_t, uint32_t, std::vector<Found>& found, std::string& error) {
    found.clear();
    error = "a browser does not ask the local network";
    return false;
}

}  // namespace plat::net
