// netpeer: a network player without a screen, for the tests and benchmarks of network play.
// It speaks the game's protocol through the same transport as the programs, and prints what
// it saw as one line of NAME=VALUE on stdout. Every mode ends by itself (--seconds, at most
// 120), and everything it sends goes to the one host named on its command line.
//
//   netpeer watch IP:PORT [--seconds S] [--ack normal|none|stale|ahead|deaf] [--press KEYS]
//                 [--from IP] [--program txt|gfx] [--name NAME] [--window S] [--key WORD]
//       joins and follows the host's games: counts the passes, acknowledges them once a second
//       (or never, or always as pass 0, or as passes far ahead of those that came, or with the
//       game under way stops taking what comes for 8 s and acknowledges the passes it would
//       have had),
//       and when seated presses the keys of KEYS in turn,
//       timing each from its sending to the pass that carries it. --from binds the client to
//       a local address (several clients from one machine, inside a namespace of a test).
//       The pass rate it prints is that from --window seconds on. --key answers a host's
//       challenge with proof of the key word (without it, with no proof).
//   netpeer rejoin IP:PORT COUNT [--hello-protocol N]
//       connects and greets the host COUNT times in a row; says how each attempt ended, with
//       the host's words when it refused. --hello-protocol: the HELLO of a client of that
//       protocol (a browser's page of another version, whose connection the host takes).
//   netpeer hostile IP:PORT [--seconds S] [--after S]
//       while the host plays: random datagrams, ENet connects without the first exchange and
//       asks for a cookie that is never read (the host drops the one and answers the other
//       with one datagram of its size), and over a real connection messages the host must refuse or
//       cut down (keys of other seats, too many keys, passes out of order, oversized and unknown
//       messages), after
//       --after seconds of quiet in which it joins like a client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/net/protocol.h"
#include "netbuild.h"
#include "platform/net/cookie.h"
#include "platform/net/net.h"

namespace {

namespace net = plat::net;
using Clock = std::chrono::steady_clock;

constexpr double MAX_SECONDS = 120;
// How long --ack deaf reads nothing.
constexpr double DEAF_MS = 8000;

struct Options {
    std::string mode, ip, from, name = "netpeer", ack = "normal", press, key;
    uint16_t port = netp::DEFAULT_PORT;
    double seconds = 10;
    double after = 0;   // hostile: seconds of quiet before the attack
    double window = 0;  // watch: the pass rate from this second on
    int count = 1;
    uint8_t program = netp::PROGRAM_TXT;
    uint16_t hello_protocol = netp::PROTOCOL_VERSION;
};

// What the connection has seen so far.
struct Seen {
    bool came = false, welcomed = false, went = false;
    bool watch = false;     // the welcome let it only watch
    std::string challenge;  // the host's challenge of the join key, not answered yet
    std::string refusal;    // the host's words when it refused
    uint32_t reason = 0;
    int peer = -1;
    bool in_game = false;
    uint8_t seat = 0;
    uint32_t passes = 0;      // PASS messages of the game under way
    uint64_t all_passes = 0;  // of every game
    int games = 0, ends = 0;
    // Passes counted from --window seconds on, for a rate over part of the run.
    Clock::time_point window_from{};
    uint64_t window_passes = 0;
    Clock::time_point window_first{}, window_last{};
    // The key sent and not yet seen in a pass.
    char waiting_key = 0;
    Clock::time_point key_sent{};
    std::vector<double> turn_ms;
};
Seen seen;
std::string out;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

[[noreturn]] void usage() {
    std::fprintf(
        stderr,
        "usage: netpeer watch|rejoin|hostile IP:PORT [COUNT] [--seconds S] "
        "[--ack normal|none|stale|ahead|deaf] [--press KEYS] [--from IP] [--program txt|gfx] "
        "[--name NAME] [--key WORD] [--hello-protocol N]\n");
    std::exit(2);
}

void on_event(const net::Event& e) {
    switch (e.kind) {
    case net::EventKind::came:
        seen.came = true;
        seen.peer = e.peer;
        return;
    case net::EventKind::went:
        seen.went = true;
        seen.reason = e.data;
        return;
    case net::EventKind::message: break;
    }
    switch (netp::kind_of(e.bytes)) {
    case netp::WELCOME: {
        netp::Welcome w;
        if (!netp::parse(e.bytes, w)) break;
        seen.welcomed = true;
        seen.watch = w.watch;
        break;
    }
    case netp::REFUSE: {
        // Why, also on stderr: the line on stdout keeps to NAME=VALUE.
        netp::Refuse r;
        if (!netp::parse(e.bytes, r)) break;
        seen.refusal = r.reason;
        std::fprintf(stderr, "refused: %s\n", r.reason.c_str());
        break;
    }
    case netp::CHALLENGE: {
        netp::Challenge c;
        if (netp::parse(e.bytes, c)) seen.challenge = c.bytes;
        break;
    }
    case netp::START: {
        netp::Start s;
        if (!netp::parse(e.bytes, s)) break;
        seen.in_game = true;
        seen.seat = s.seat;
        seen.passes = 0;
        ++seen.games;
        break;
    }
    case netp::PASS: {
        netp::Pass p;
        if (!netp::parse(e.bytes, p)) break;
        const auto now = Clock::now();
        if (now >= seen.window_from) {
            if (seen.window_passes++ == 0) seen.window_first = now;
            seen.window_last = now;
        }
        seen.passes = p.pass;
        ++seen.all_passes;
        if (seen.waiting_key && p.keys.find(seen.waiting_key) != std::string::npos) {
            seen.turn_ms.push_back(ms_since(seen.key_sent));
            seen.waiting_key = 0;
        }
        break;
    }
    case netp::END:
        seen.in_game = false;
        ++seen.ends;
        break;
    default: break;
    }
}

// Takes what came, waiting at most ms for it.
void wait_socket(int ms) {
    pollfd p{net::socket_fd(), POLLIN, 0};
    if (p.fd >= 0) poll(&p, 1, ms);
    net::service();
}

void send_hello(const Options& o) {
    netp::Hello h;
    h.protocol = o.hello_protocol;
    h.program = o.program;
    h.version = COIL_VERSION;
    h.rules = COIL_RULES;
    h.name = o.name;
    netp::encode(h, out);
    net::send(seen.peer, out);
}

// Connects and greets; false when the host did not welcome it within two seconds.
bool join(const Options& o) {
    seen = Seen{};
    net::set_handler(on_event);
    std::string error;
    if (!net::connect(o.ip, o.port, netp::connect_data(o.program), error, o.from)) {
        std::fprintf(stderr, "netpeer: %s\n", error.c_str());
        std::exit(1);
    }
    const auto t0 = Clock::now();
    bool hello = false;
    while (!seen.welcomed && !seen.went && ms_since(t0) < 2000) {
        if (seen.came && !hello) {
            send_hello(o);
            hello = true;
        }
        if (!seen.challenge.empty()) {
            netp::Answer a;
            if (!o.key.empty()) a.proof = netp::key_proof(o.key, seen.challenge);
            netp::encode(a, out);
            net::send(seen.peer, out);
            seen.challenge.clear();
        }
        wait_socket(10);
    }
    return seen.welcomed;
}

void leave() { net::close_all(netp::R_LEFT, 200); }

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int watch(const Options& o) {
    const bool joined = join(o);
    // The one line on stderr: a test waits for it before it goes on.
    if (joined) std::fprintf(stderr, "welcomed\n");
    const auto t0 = Clock::now();
    seen.window_from = t0 + std::chrono::milliseconds(static_cast<int>(o.window * 1000));
    auto last_ack = t0, last_press = t0;
    std::size_t next_key = 0;
    const net::Traffic before = net::traffic();
    // deaf: from the game's 40th pass on, with the pass rate it had until then.
    Clock::time_point deaf_from{};
    uint32_t deaf_passes = 0;
    double passes_per_ms = 0;
    while (joined && !seen.went && ms_since(t0) < o.seconds * 1000) {
        const bool deaf = o.ack == "deaf" && seen.in_game && seen.passes >= 40 &&
                          (deaf_passes == 0 || ms_since(deaf_from) < DEAF_MS);
        if (deaf && deaf_passes == 0) {
            deaf_from = Clock::now();
            deaf_passes = seen.passes;
            passes_per_ms = seen.window_passes / std::max(ms_since(seen.window_first), 1.0);
        }
        // Deaf, it reads nothing: the host learns that it is gone only from what it does not
        // acknowledge. Its own messages still go out (a send flushes).
        if (deaf) poll(nullptr, 0, 5);
        else wait_socket(5);
        if (seen.in_game && o.ack != "none" && ms_since(last_ack) >= 1000) {
            last_ack = Clock::now();
            uint32_t pass = seen.passes;
            if (o.ack == "stale") pass = 0;
            if (o.ack == "ahead") pass = seen.passes + 100000;
            // A guess of the host's pass from the rate of the game's first passes.
            if (deaf)
                pass = deaf_passes + static_cast<uint32_t>(ms_since(deaf_from) * passes_per_ms);
            netp::encode(netp::Ack{pass}, out);
            net::send(seen.peer, out);
        }
        // A key whose pass never came (the host dropped it) is given up after two seconds.
        if (seen.waiting_key && ms_since(seen.key_sent) > 2000) seen.waiting_key = 0;
        if (seen.in_game && seen.seat && !o.press.empty() && !seen.waiting_key &&
            ms_since(last_press) >= 400) {
            last_press = Clock::now();
            seen.waiting_key = o.press[next_key++ % o.press.size()];
            seen.key_sent = last_press;
            netp::encode(netp::Keys{seen.passes, std::string(1, seen.waiting_key)}, out);
            net::send(seen.peer, out);
        }
    }
    const net::Traffic t = net::traffic();
    const double s = ms_since(t0) / 1000;
    const double span = std::chrono::duration<double>(seen.window_last - seen.window_first).count();
    std::printf(
        "welcomed=%d watch=%d seat=%d games=%d ends=%d passes=%llu pass_rate=%.2f seconds=%.2f "
        "went=%d reason=%u sent_Bps=%.1f received_Bps=%.1f sent_dgps=%.1f "
        "received_dgps=%.1f turns=%zu turn_ms=%.1f turn_ms_max=%.1f\n",
        joined, seen.watch, seen.seat, seen.games, seen.ends,
        static_cast<unsigned long long>(seen.all_passes),
        span > 0 ? (seen.window_passes - 1) / span : 0.0, s, seen.went, seen.reason,
        (t.sent_bytes - before.sent_bytes) / s, (t.received_bytes - before.received_bytes) / s,
        (t.sent_datagrams - before.sent_datagrams) / s,
        (t.received_datagrams - before.received_datagrams) / s, seen.turn_ms.size(),
        median(seen.turn_ms),
        seen.turn_ms.empty() ? -1.0 : *std::max_element(seen.turn_ms.begin(), seen.turn_ms.end()));
    if (!seen.went) leave();
    return joined ? 0 : 1;
}

int rejoin(const Options& o) {
    int welcomed = 0, refused = 0;
    for (int i = 0; i < o.count; ++i) {
        if (join(o)) {
            ++welcomed;
            std::printf("attempt %d: welcomed\n", i + 1);
        } else {
            ++refused;
            std::printf("attempt %d: reason %u%s%s\n", i + 1, seen.reason,
                        seen.refusal.empty() ? "" : ": ", seen.refusal.c_str());
        }
        leave();
    }
    std::printf("welcomed=%d refused=%d\n", welcomed, refused);
    return 0;
}

// ENet's connect command, as its first datagram carries it (big-endian), without the first
// exchange before it: the host must not give it a peer slot.
std::string enet_connect(uint32_t connect_id, uint32_t data) {
    std::string d;
    auto u8 = [&](uint32_t v) { d += static_cast<char>(v & 0xFF); };
    auto u16 = [&](uint32_t v) { u8(v >> 8), u8(v); };
    auto u32 = [&](uint32_t v) { u16(v >> 16), u16(v); };
    u16(0x8FFF);  // no peer yet, with a sent time
    u16(0);
    u8(0x82);  // connect, to be acknowledged
    u8(0xFF);
    u16(1);
    u16(0);  // the peer id the sender gives the host
    u8(0xFF), u8(0xFF);
    u32(1400), u32(65536), u32(1), u32(0), u32(0), u32(5000), u32(2), u32(2);
    u32(connect_id);
    u32(data);
    return d;
}

int hostile(const Options& o) {
    std::mt19937 rng(4242);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(o.port);
    if (inet_pton(AF_INET, o.ip.c_str(), &to.sin_addr) != 1) usage();
    const int raw = socket(AF_INET, SOCK_DGRAM, 0);
    if (raw < 0) return 1;
    auto send_raw = [&](int fd, const std::string& d) {
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    long datagrams = 0, connects = 0, messages = 0, joins = 0;
    const auto t0 = Clock::now();
    auto last_tick = t0, last_connect = t0;
    bool killed = false, rejoined = false;
    bool joined = join(o);
    joins += joined;
    if (joined) std::fprintf(stderr, "welcomed\n");
    // Quiet at first (--after): the game starts with it in its seat.
    while (joined && !seen.went && ms_since(t0) < o.after * 1000) wait_socket(5);
    const std::string other_keys = "tfhgwads8465Xq\x1b";
    auto last_ack = t0;
    const auto attack = Clock::now();
    while (ms_since(attack) < o.seconds * 1000) {
        wait_socket(2);
        if (ms_since(last_tick) < 10) continue;
        last_tick = Clock::now();
        // Random datagrams: 50 a second, up to 1400 bytes each.
        if (rng() % 2 == 0) {
            const int i = static_cast<int>(rng() % 4);
            std::string d(rng() % 1400 + 1, '\0');
            for (char& c : d) c = static_cast<char>(rng());
            // Some look like ENet's headers of a connected peer.
            if (i == 0) d[0] = 0, d[1] = static_cast<char>(rng() % 20);
            send_raw(raw, d);
            ++datagrams;
        }
        // Ten connects a second, each from a socket of its own that asks for a cookie too and
        // is closed before anything could come back.
        if (ms_since(last_connect) >= 100) {
            last_connect = Clock::now();
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            if (fd >= 0) {
                send_raw(fd, enet_connect(rng(), netp::connect_data(o.program)));
                const auto ask = plat::net::cookie::make(plat::net::cookie::Kind::ask, 0);
                send_raw(fd, std::string(ask.begin(), ask.end()));
                close(fd);
                ++connects;
            }
        }
        // Its own pass, as a client acknowledges it: the host has no reason to drop it.
        if (joined && !seen.went && ms_since(last_ack) >= 1000) {
            last_ack = Clock::now();
            netp::encode(netp::Ack{seen.passes}, out);
            net::send(seen.peer, out);
        }
        if (seen.went || !joined) {
            // Once, the way back in (a join waits up to 2 s for its welcome).
            if (!rejoined) {
                rejoined = true;
                leave();
                joined = join(o);
                joins += joined;
            }
            continue;
        }
        // Fifty messages a second the host must take apart.
        if (rng() % 2 == 0) {
            std::string m;
            switch (rng() % 8) {
            case 0: netp::encode(netp::Keys{seen.passes, "ijlk"}, m); break;  // its own, many
            case 1:
                netp::encode(
                    netp::Keys{static_cast<uint32_t>(rng()), other_keys.substr(rng() % 12, 3)}, m);
                break;
            case 2: netp::encode(netp::Keys{0xFFFFFFFF, "ij"}, m); break;
            case 3: netp::encode(netp::Keys{0, "lk"}, m); break;
            case 4: netp::encode(netp::Ack{0xFFFFFFFF}, m); break;  // a pass never played
            case 5:
                // A keys message that claims more keys than it may hold.
                m = std::string("\x02\0\0\0\0\xff", 6) + std::string(255, 'i');
                break;
            case 6: m = std::string(1, '\x02') + std::string(rng() % 40, 'j'); break;
            default: netp::encode(netp::Keys{seen.passes + 1000, "jX"}, m); break;
            }
            net::send(seen.peer, m);
            ++messages;
        }
        // Late in the attack, one that ends the connection: the largest packet, of no known kind.
        if (!killed && ms_since(attack) > o.seconds * 750) {
            killed = true;
            std::string m(net::MAX_PACKET - 64, '\x7f');
            net::send(seen.peer, m);
            ++messages;
        }
    }
    close(raw);
    leave();
    std::printf("datagrams=%ld connects=%ld messages=%ld joins=%ld\n", datagrams, connects,
                messages, joins);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) usage();
    Options o;
    o.mode = argv[1];
    const std::string where = argv[2];
    const std::size_t colon = where.rfind(':');
    if (colon == std::string::npos) usage();
    o.ip = where.substr(0, colon);
    o.port = static_cast<uint16_t>(std::atoi(where.c_str() + colon + 1));
    int i = 3;
    if (o.mode == "rejoin") {
        if (argc < 4) usage();
        o.count = std::clamp(std::atoi(argv[i++]), 1, 100);
    }
    for (; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--seconds") o.seconds = std::clamp(std::atof(v.c_str()), 0.0, MAX_SECONDS);
        else if (k == "--ack") o.ack = v;
        else if (k == "--window") o.window = std::clamp(std::atof(v.c_str()), 0.0, MAX_SECONDS);
        else if (k == "--after") o.after = std::clamp(std::atof(v.c_str()), 0.0, MAX_SECONDS);
        else if (k == "--press") o.press = v;
        else if (k == "--from") o.from = v;
        else if (k == "--name") o.name = v;
        else if (k == "--key") o.key = v;
        else if (k == "--hello-protocol")
            o.hello_protocol = static_cast<uint16_t>(std::clamp(std::atoi(v.c_str()), 0, 65535));
        else if (k == "--program") o.program = v == "gfx" ? netp::PROGRAM_GFX : netp::PROGRAM_TXT;
        else usage();
    }
    if (i != argc) usage();
    net::set_handler(on_event);
    if (o.mode == "watch") return watch(o);
    if (o.mode == "rejoin") return rejoin(o);
    if (o.mode == "hostile") return hostile(o);
    usage();
}
