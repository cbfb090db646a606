#include "game/net/netplay.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "arena/arena.h"
#include "controls/controls.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "game/game.h"
#include "game/net/agree.h"
#include "game/net/protocol.h"
#include "game/net/website.h"
#include "game/record.h"
#include "netbuild.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/net/net.h"
#include "platform/pads.h"

namespace netplay {

namespace {

namespace net = plat::net;

// Connections the host takes part in a game with, seated and watching.
constexpr int MAX_CONNECTIONS = 16;
// A connection that has not finished its handshake this long after it came is dropped.
constexpr uint64_t HANDSHAKE_MS = 3000;
// A client acknowledges the pass its screen shows this often; one that is more than BEHIND_MS
// of passes behind the host's game, or has acknowledged nothing for that long, is dropped.
constexpr uint64_t ACK_EVERY_MS = 1000, BEHIND_MS = 10000;
// Connections one address may open in a minute; the host remembers this many addresses.
constexpr int JOINS_PER_MINUTE = 10, JOIN_ADDRESSES = 32;
constexpr uint64_t JOIN_WINDOW_MS = 60000;
// Keys of one seat waiting for their pass, and keys one seat may add to one pass.
constexpr int SEAT_WAITING = 8;
constexpr int KEYS_PER_PASS = 4;
// A seated player may pause or resume the game this often.
constexpr uint64_t PAUSE_EVERY_MS = 2000;
// The host's own keys held back for the input delay.
constexpr int HOST_WAITING = 64;
// How long a client waits for its host to answer the handshake.
constexpr uint64_t WELCOME_WAIT_MS = 5000;
// A client plays a pass as soon as it has this many more than it has shown; more than
// CATCH_UP waiting and it plays them without their delay.
constexpr uint32_t JITTER = 2, CATCH_UP = 3;
// Late joiners sent the game so far at once, how many pieces of it each gets in one pass (the
// largest recording in a few seconds), and how long one may take to catch up.
constexpr int MAX_TRANSFERS = 2;
constexpr int PIECES_PER_PASS = 4;
constexpr uint64_t TRANSFER_MS = 20000;
// Holds with p whose player a client keeps until it plays their pass.
constexpr int HELD_WAITING = 8;
// The reconnect token a client keeps in its game folder, with the host it is for.
constexpr const char* TOKEN_FILE = "net.token";
// Where both sides keep the recording so far when a client's game differs from the host's.
constexpr const char* DISAGREE_FILE = "disagree.rec";

struct Key {
    uint32_t due = 0;  // the pass count after which it enters the key queue
    uint8_t c = 0;
    bool extended = false;
};

// One connection, as the host sees it.
struct Peer {
    bool used = false;
    bool greeted = false;     // its handshake is done
    bool in_game = false;     // it has the game under way and gets its passes as they are played
    uint64_t since_ms = 0;    // when it came
    uint32_t acked_pass = 0;  // the last pass it acknowledged of the game under way
    uint64_t acked_ms = 0;    // when that came (or when its live passes began)
    std::string name, address;
    uint64_t token = 0;  // its reconnect token
    // Joined during a game: waits for its transfer of the game so far, or is being sent it
    // (the stream's bytes and passes sent, since when).
    bool joining = false, sending = false;
    std::size_t sent_bytes = 0;
    uint32_t sent_passes = 0;
    uint64_t sending_ms = 0;
    bool disagreed = false;  // it said its game went differently
};

// Connections from one address within the current minute.
struct Joins {
    uint32_t ip = 0;        // 0: a free entry
    uint64_t since_ms = 0;  // when its minute began
    int n = 0;
};

// A human player's slot held by a remote player.
struct Seat {
    int peer = -1;       // the connection that holds it, -1: none
    uint64_t token = 0;  // its holder's reconnect token, which takes the seat back
    bool gone = false;   // it went during the game: the snake goes on unsteered
    Key waiting[SEAT_WAITING];
    int n_waiting = 0;
    uint32_t counted_pass = 0;  // the pass the count below is for
    int counted = 0;
    uint64_t last_pause_ms = 0;
    bool paused_once = false;
};

// Network play's state: the options, and the host's or the client's side of it.
struct NetState {
    Options opt;
    std::string out;  // the message being sent
    // Host.
    Peer peers[net::MAX_PEERS];
    Seat seats[5];
    bool in_game = false;
    uint16_t delay_passes = 0;
    bool held_by_p = false;  // the game is held with p (not the wait at its start)
    Key host_keys[HOST_WAITING];
    int host_head = 0, host_n = 0;
    Joins joins[JOIN_ADDRESSES];
    int pauser = -1;   // who queued the first p of this pass: 0 the host, a seat, -1 none
    std::string note;  // a disagreement, for the end screen
    // Both sides: the names by player of the game under way (0: the host), and whether the
    // "paused by" note is on the screen.
    std::string names[5];
    bool note_shown = false;
    uint8_t paused_by = 0;  // host: whose p holds the game while the note is shown
    // Client.
    int host_peer = -1;
    bool connected = false, welcomed = false, gone = false, ended = false, refused = false;
    bool left = false, on_end_screen = false, faulty = false, late = false, replaced = false;
    std::string refusal, host_name;
    bool start_ready = false;
    netp::Start start;
    std::string pending;  // passes come but not yet handed to the replay, one count each
    uint32_t received = 0;
    bool game_over = false;
    rec::Outcome outcome;
    uint32_t recording_sum = 0;  // the host's checksum of its recording file
    std::string keys_out;        // this pass's keys for the host
    uint64_t acked_ms = 0;       // when the client last acknowledged its pass
    uint64_t token = 0;          // the reconnect token this client was given, or came with
    agree::Ledger ledger;
    netp::Held held[HELD_WAITING];
    int held_head = 0, held_n = 0;
};
NetState ns;

uint8_t my_program() { return text_build ? netp::PROGRAM_TXT : netp::PROGRAM_GFX; }
const char* program_name(uint8_t p) {
    return p == netp::PROGRAM_TXT ? "coiltxt" : p == netp::PROGRAM_GFX ? "coilgfx" : "?";
}

std::string login_name() {
    const char* u = std::getenv("USER");
    if (!u || !*u) u = getlogin();
    return netp::clean_name(u ? u : "player");
}

uint16_t parse_port(const std::string& s) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("");
    const int v = std::stoi(s);
    if (v < 1 || v > 65535) throw std::invalid_argument("");
    return static_cast<uint16_t>(v);
}

// ---- Host.

bool remote_seat_in_game() {
    for (int p = 1; p <= 4; ++p)
        if (ns.seats[p].peer >= 0 || ns.seats[p].gone) return true;
    return false;
}

bool in_remote_keys(uint8_t c) {
    for (int p = 1; p <= cfg.NUMP; ++p)
        if ((ns.seats[p].peer >= 0 || ns.seats[p].gone) &&
            cfg.KE[p].find(static_cast<char>(c)) != std::string::npos)
            return true;
    return false;
}

// The host's keyboard and controllers while a remote player takes part: held back for the
// delay; a remote seat's keys are not theirs to press.
void divert(uint8_t c, bool extended) {
    if (!extended && c != 'p' && in_remote_keys(c)) return;
    if (ns.host_n == HOST_WAITING) return;
    ns.host_keys[(ns.host_head + ns.host_n) % HOST_WAITING] = {rec::pass_number() + ns.delay_passes,
                                                               c, extended};
    ++ns.host_n;
}

void refuse(int peer, const std::string& reason) {
    netp::Refuse r;
    r.program = my_program();
    r.version = COIL_VERSION;
    r.rules = COIL_RULES;
    r.reason = reason;
    netp::encode(r, ns.out);
    net::send(peer, ns.out);
    net::disconnect(peer, netp::R_REFUSED);
}

int seat_of(int peer) {
    for (int p = 1; p <= 4; ++p)
        if (ns.seats[p].peer == peer) return p;
    return 0;
}

// A reconnect token no one can guess, never 0.
uint64_t new_token() {
    uint64_t t = 0;
    // getentropy: the browser build's run time has it too (from the browser's own generator).
    while (t == 0)
        if (getentropy(&t, sizeof t) != 0 && errno != EINTR)
            plat::fatal(1, "no random numbers for the reconnect tokens");
    return t;
}

// Ends a connection at once as far as the game goes: its seat (in a game) goes on unsteered.
void drop(int peer, uint32_t reason) {
    if (const int s = seat_of(peer)) {
        ns.seats[s].peer = -1;
        ns.seats[s].gone = ns.in_game;
        ns.seats[s].n_waiting = 0;
    }
    net::disconnect(peer, reason);
    ns.peers[peer] = Peer{};
}

// The game's start for one connection, with the seat it plays.
void send_start(int peer) {
    netp::Start m;
    m.delay_ms = ns.opt.delay_ms;
    m.delay_passes = ns.delay_passes;
    for (int s = 1; s <= 4; ++s) m.names[s] = ns.names[s];
    rec::Recording r;
    r.start = rec::current().start;
    m.start = rec::encode(r);
    m.seat = static_cast<uint8_t>(seat_of(peer));
    netp::encode(m, ns.out);
    net::send(peer, ns.out);
}

void host_hello(int peer, std::string_view m) {
    netp::Hello h;
    if (!netp::parse(m, h)) {
        net::disconnect(peer, netp::R_REFUSED);
        return;
    }
    const std::string mine = std::string(program_name(my_program())) + " " + COIL_VERSION +
                             " (protocol " + std::to_string(netp::PROTOCOL_VERSION) + ", rules " +
                             COIL_RULES + ")";
    const std::string theirs = std::string(program_name(h.program)) + " " + h.version +
                               " (protocol " + std::to_string(h.protocol) + ", rules " + h.rules +
                               ")";
    if (h.protocol != netp::PROTOCOL_VERSION || h.program != my_program() ||
        h.version != COIL_VERSION || h.rules != COIL_RULES) {
        refuse(peer, "the host runs " + mine + ", this client " + theirs);
        return;
    }
    int greeted = 0;
    for (const Peer& p : ns.peers) greeted += p.greeted;
    if (greeted >= MAX_CONNECTIONS) {
        refuse(peer, "the host has " + std::to_string(MAX_CONNECTIONS) + " connections already");
        return;
    }
    Peer& p = ns.peers[peer];
    p.greeted = true;
    p.name = h.name.empty() ? "?" : h.name;
    // A player who comes back with its token: an old connection of its that the host still
    // holds gives way, and a seat of the game under way is its own again at once.
    bool known = false;
    if (h.token != 0) {
        for (int i = 0; i < net::MAX_PEERS; ++i) {
            if (i == peer || !ns.peers[i].greeted || ns.peers[i].token != h.token) continue;
            known = true;
            drop(i, netp::R_REPLACED);
        }
        for (const Seat& s : ns.seats) known = known || (s.token == h.token && s.peer < 0);
    }
    p.token = known ? h.token : new_token();
    for (Seat& s : ns.seats) {
        if (ns.in_game && s.token == p.token && s.peer < 0) {
            s.peer = peer;
            s.gone = false;
        }
    }
    netp::Welcome w{ns.opt.name, p.token};
    netp::encode(w, ns.out);
    net::send(peer, ns.out);
    p.joining = ns.in_game;
}

// A client's game went differently from the host's: both keep the recording so far.
void host_disagree(int peer, std::string_view m) {
    netp::Check c;
    Peer& p = ns.peers[peer];
    // The first of a game is kept: a client cannot make the host write more than once.
    if (!netp::parse(m, c, netp::DISAGREE) || p.disagreed || !ns.note.empty()) return;
    p.disagreed = true;
    const int s = seat_of(peer);
    // After the game's end the whole game is in last.rec.
    ns.note = p.name + (s ? " (player " + std::to_string(s) + ")" : " (watching)") +
              " disagreed at pass " + std::to_string(c.pass) + "; the recording is in " +
              (ns.in_game ? DISAGREE_FILE : rec::LAST_FILE);
    if (ns.in_game) plat::replace_file(DISAGREE_FILE, rec::encode(rec::so_far()));
}

// A remote player's keys: of its seat only, while a game runs, a few per pass.
void host_keys(int peer, std::string_view m) {
    netp::Keys k;
    const int seat = seat_of(peer);
    if (!netp::parse(m, k) || !ns.in_game || seat == 0) return;
    Seat& s = ns.seats[seat];
    const uint32_t now = rec::pass_number();
    // No screen is ahead of the host's game; a key later than its delay enters at once.
    const uint32_t due = std::max(now, std::min(k.pass, now) + ns.delay_passes);
    if (s.counted_pass != due) s.counted = 0;
    s.counted_pass = due;
    for (char c : k.keys) {
        const bool pause = c == 'p';
        if (!pause && cfg.KE[seat].find(c) == std::string::npos) continue;
        if (s.n_waiting == SEAT_WAITING || s.counted == KEYS_PER_PASS) break;
        if (pause) {
            const uint64_t t = plat::ticks_ms();
            if (s.paused_once && t - s.last_pause_ms < PAUSE_EVERY_MS) continue;
            s.paused_once = true;
            s.last_pause_ms = t;
        }
        s.waiting[s.n_waiting++] = {due, static_cast<uint8_t>(c), false};
        ++s.counted;
    }
}

// A client's acknowledgement of its pass; none beyond the passes sent counts.
void host_ack(int peer, std::string_view m) {
    netp::Ack a;
    Peer& p = ns.peers[peer];
    if (!netp::parse(m, a) || !p.in_game) return;
    p.acked_pass = std::min(a.pass, rec::pass_number());
    p.acked_ms = plat::ticks_ms();
}

// Counts a connection from ip; false when that address has had its share of this minute.
bool join_allowed(uint32_t ip, uint64_t t) {
    Joins* entry = nullptr;
    for (Joins& j : ns.joins) {
        if (j.ip != 0 && t - j.since_ms >= JOIN_WINDOW_MS) j = Joins{};
        if (j.ip == ip) entry = &j;
    }
    if (!entry) {
        // A free entry, or else the one whose minute began first.
        entry = &ns.joins[0];
        for (Joins& j : ns.joins) {
            if (j.ip == 0) {
                entry = &j;
                break;
            }
            if (j.since_ms < entry->since_ms) entry = &j;
        }
        *entry = Joins{ip, t, 0};
    }
    return ++entry->n <= JOINS_PER_MINUTE;
}

void host_event(const net::Event& e) {
    if (e.peer < 0 || e.peer >= net::MAX_PEERS) return;
    Peer& p = ns.peers[e.peer];
    switch (e.kind) {
    case net::EventKind::came:
        if (e.data != netp::connect_data(my_program())) {
            // The other side learns the host's protocol and program from the reason.
            net::disconnect(e.peer, netp::connect_data(my_program()) << 8 | netp::R_REFUSED);
            return;
        }
        if (!join_allowed(net::ip_of(e.peer), plat::ticks_ms())) {
            net::drop(e.peer, netp::R_TOO_OFTEN);
            return;
        }
        p = Peer{};
        p.used = true;
        p.since_ms = plat::ticks_ms();
        p.address = net::address_of(e.peer);
        return;
    case net::EventKind::message:
        if (!p.used) return;
        if (!p.greeted) {
            host_hello(e.peer, e.bytes);
        } else if (netp::kind_of(e.bytes) == netp::KEYS) {
            host_keys(e.peer, e.bytes);
        } else if (netp::kind_of(e.bytes) == netp::ACK) {
            host_ack(e.peer, e.bytes);
        } else if (netp::kind_of(e.bytes) == netp::DISAGREE) {
            host_disagree(e.peer, e.bytes);
        } else {
            net::disconnect(e.peer, netp::R_REFUSED);
        }
        return;
    case net::EventKind::went:
        if (const int s = seat_of(e.peer)) {
            ns.seats[s].peer = -1;
            ns.seats[s].gone = ns.in_game;
            ns.seats[s].n_waiting = 0;
        }
        p = Peer{};
        return;
    }
}

// The host's traffic never shortens a wait: a paused pass keeps its length.
bool host_ready() {
    net::service();
    const uint64_t t = plat::ticks_ms();
    for (int i = 0; i < net::MAX_PEERS; ++i) {
        Peer& p = ns.peers[i];
        if (p.used && !p.greeted && t - p.since_ms > HANDSHAKE_MS) {
            net::disconnect(i, netp::R_SLOW);
            p = Peer{};
        }
        if (p.in_game && (t - p.acked_ms > BEHIND_MS ||
                          rec::pass_number() - p.acked_pass >
                              static_cast<uint64_t>(cfg.NCYCLES) * BEHIND_MS / 1000)) {
            // What waits for it goes too: a client that cannot keep up holds nothing of the host.
            net::drop(i, netp::R_BEHIND);
            p.in_game = false;
        }
    }
    return false;
}

// Seats for the game about to start: a remote player keeps its seat while it is a human
// player's; one without a seat takes the highest free human slot.
void assign_seats() {
    for (int s = 1; s <= 4; ++s) {
        Seat& seat = ns.seats[s];
        const bool human = s > cfg.NOFBTS && s <= cfg.NUMP;
        const int holder = seat.peer;
        seat = Seat{};
        if (holder >= 0 && human && ns.peers[holder].greeted) seat.peer = holder;
    }
    for (int i = 0; i < net::MAX_PEERS; ++i) {
        if (!ns.peers[i].greeted || seat_of(i) != 0) continue;
        for (int s = cfg.NUMP; s > cfg.NOFBTS; --s) {
            if (ns.seats[s].peer < 0 && plat::pad_seat_of(s) == 0) {
                ns.seats[s].peer = i;
                break;
            }
        }
    }
    for (Seat& seat : ns.seats)
        if (seat.peer >= 0) seat.token = ns.peers[seat.peer].token;
}

void host_game_start() {
    host_ready();
    assign_seats();
    const bool remote = remote_seat_in_game();
    ns.delay_passes = remote
                          ? static_cast<uint16_t>(
                                (static_cast<uint32_t>(ns.opt.delay_ms) * cfg.NCYCLES + 999) / 1000)
                          : 0;
    ns.host_n = 0;
    ns.in_game = true;
    ns.held_by_p = false;
    ns.note.clear();
    ns.note_shown = false;
    ns.names[0] = ns.opt.name;
    for (int s = 1; s <= 4; ++s)
        ns.names[s] = ns.seats[s].peer >= 0 ? ns.peers[ns.seats[s].peer].name : "";
    for (int i = 0; i < net::MAX_PEERS; ++i) {
        Peer& p = ns.peers[i];
        p.in_game = p.greeted;
        p.acked_pass = 0;
        p.acked_ms = plat::ticks_ms();
        p.joining = p.sending = p.disagreed = false;
        if (p.greeted) send_start(i);
    }
    if (remote) plat::set_key_divert(divert);
}

// The keys due in this pass enter the key queue: the host's own first, then each seat's.
void host_pass_keys() {
    host_ready();
    const uint32_t now = rec::pass_number();
    // A p read in this pass pauses the game; a remote key read after it would resume it at
    // once, so such keys wait for the next pass, where the hold is known.
    bool pause_now = false;
    ns.pauser = -1;
    while (ns.host_n > 0 && ns.host_keys[ns.host_head].due <= now) {
        const Key& k = ns.host_keys[ns.host_head];
        pause_now = pause_now || (!k.extended && k.c == 'p');
        if (pause_now && ns.pauser < 0) ns.pauser = 0;
        if (k.extended) plat::queue_extended(k.c);
        else plat::queue_key(k.c);
        ns.host_head = (ns.host_head + 1) % HOST_WAITING;
        --ns.host_n;
    }
    for (int s = 1; s <= 4; ++s) {
        Seat& seat = ns.seats[s];
        int kept = 0, entered = 0;
        for (int i = 0; i < seat.n_waiting; ++i) {
            const Key k = seat.waiting[i];
            // Keys sent for different passes may fall due together: still a few per pass.
            if (k.due > now || (pause_now && k.c != 'p') || entered == KEYS_PER_PASS) {
                seat.waiting[kept++] = k;
                continue;
            }
            // A game held with p is resumed from a distance only by p.
            if (game.PAUSE && ns.held_by_p && k.c != 'p') continue;
            pause_now = pause_now || k.c == 'p';
            if (pause_now && ns.pauser < 0) ns.pauser = s;
            plat::queue_key(k.c);
            ++entered;
        }
        seat.n_waiting = kept;
    }
}

void send_in_game() {
    for (int i = 0; i < net::MAX_PEERS; ++i)
        if (ns.peers[i].in_game) net::queue(i, ns.out);
    net::flush();
}

// The next pieces of the game so far for a late joiner, at most `most`; once it has every pass
// played, it is in the game and gets the passes from this one on as they are played.
void send_pieces(int i, int most) {
    Peer& p = ns.peers[i];
    netp::Transfer t{p.sent_bytes, p.sent_passes};
    netp::Chunk c;
    bool last = false;
    for (int n = 0; n < most && !last; ++n) {
        if (!netp::next_piece(rec::current().stream, rec::pass_number(), t, c, last)) break;
        netp::encode(c, ns.out);
        net::send(i, ns.out);
    }
    p.sent_bytes = t.bytes;
    p.sent_passes = t.passes;
    if (!last) return;
    p.sending = p.joining = false;
    p.in_game = true;
    // Its acknowledgements count from its first live pass.
    p.acked_pass = rec::pass_number();
    p.acked_ms = plat::ticks_ms();
    // A game held with p says by whom from the joiner's first live pass.
    if (ns.note_shown && ns.in_game) {
        netp::encode(netp::Held{rec::pass_number() + 1, ns.paused_by}, ns.out);
        net::send(i, ns.out);
    }
}

// Late joiners: at most MAX_TRANSFERS at once, each dropped when it has not caught up in time.
void host_transfers() {
    const uint64_t t = plat::ticks_ms();
    int sending = 0;
    for (const Peer& p : ns.peers) sending += p.sending;
    for (int i = 0; i < net::MAX_PEERS && sending < MAX_TRANSFERS; ++i) {
        Peer& p = ns.peers[i];
        if (!p.joining || p.sending) continue;
        send_start(i);
        p.sending = true;
        p.sending_ms = t;
        p.sent_bytes = 0;
        p.sent_passes = 0;
        ++sending;
    }
    for (int i = 0; i < net::MAX_PEERS; ++i) {
        if (!ns.peers[i].sending) continue;
        if (t - ns.peers[i].sending_ms > TRANSFER_MS) drop(i, netp::R_LATE);
        else send_pieces(i, PIECES_PER_PASS);
    }
}

void show_note(const std::string& text) {
    draw_color(15);
    if (text_build) {
        gotoxy(42, static_cast<int16_t>(arena.VM + 1));
    } else {
        disp.X = 321;
        disp.Y = static_cast<int16_t>(max_y() - 7);
    }
    WRT(text.substr(0, 36));
}

// Who holds the game with p, beside the scores, until it goes on.
void pause_note(bool held_now, int who) {
    if (held_now && who >= 0 && who <= 4) {
        show_note("paused by " + (ns.names[who].empty() ? "?" : ns.names[who]));
        ns.note_shown = true;
        ns.paused_by = static_cast<uint8_t>(who);
    } else if (ns.note_shown && !game.PAUSE) {
        PDATA();
        ns.note_shown = false;
    }
}

void host_pass_done() {
    host_transfers();
    const std::string_view keys = rec::pass_keys();
    const bool was_held = ns.held_by_p;
    if (game.PAUSE && keys.find('p') != std::string_view::npos) ns.held_by_p = true;
    if (!game.PAUSE) ns.held_by_p = false;
    const uint32_t pass = rec::pass_number() + 1;
    // A host that nobody watches shows what it shows without network play.
    bool watched = false;
    for (const Peer& p : ns.peers) watched = watched || p.in_game;
    const bool held_now = watched && ns.held_by_p && !was_held;
    const int who = std::max(ns.pauser, 0);
    if (held_now) {
        netp::encode(netp::Held{pass, static_cast<uint8_t>(who)}, ns.out);
        send_in_game();
    }
    pause_note(held_now, who);
    netp::Pass m;
    m.pass = pass;
    m.keys.assign(keys);
    netp::encode(m, ns.out);
    send_in_game();
    if (watched && agree::compared(pass)) {
        netp::encode(netp::Check{pass, agree::state_sum()}, ns.out, netp::CHECK);
        send_in_game();
    }
}

void host_game_end() {
    plat::set_key_divert(nullptr);
    // A transfer under way is finished first: its joiner gets the whole game.
    for (int i = 0; i < net::MAX_PEERS; ++i)
        if (ns.peers[i].sending) send_pieces(i, INT32_MAX);
    ns.in_game = false;
    const rec::Recording r = rec::so_far();
    const std::string file = rec::encode(r);
    netp::End end{r.outcome, netp::fnv(file.data(), file.size())};
    netp::encode(end, ns.out);
    for (int i = 0; i < net::MAX_PEERS; ++i) {
        if (ns.peers[i].in_game) net::send(i, ns.out);
        ns.peers[i].in_game = ns.peers[i].joining = false;
    }
    for (Seat& s : ns.seats) {
        s.gone = false;
        s.token = 0;
    }
}

void host_close() {
    plat::set_wait_fd(-1, nullptr);
    net::close_all(netp::R_HOST_ENDED, 300);
}

// ---- Client.

// Leaves the program: the screen restored, what happened said, the status given.
[[noreturn]] void client_end(int status, const std::string& what) {
    plat::set_wait_fd(-1, nullptr);
    net::close_all(netp::R_LEFT, 200);
    if (status != 0) plat::fatal(status, what);
    plat::run_shutdown_hook();
    if (!what.empty()) std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(0);
}

// Wakes the end screen, which waits for Enter, when the client has something to do.
void wake_end_screen() {
    if (ns.on_end_screen) plat::queue_key(13);
}

void client_message(std::string_view m) {
    switch (netp::kind_of(m)) {
    case netp::WELCOME: {
        netp::Welcome w;
        if (ns.welcomed || !netp::parse(m, w)) break;
        ns.welcomed = true;
        ns.host_name = w.host_name;
        ns.token = w.token;
        return;
    }
    case netp::REFUSE: {
        netp::Refuse r;
        if (!netp::parse(m, r)) break;
        ns.refused = true;
        ns.refusal = r.reason;
        return;
    }
    case netp::START:
        if (!ns.welcomed || ns.start_ready || !netp::parse(m, ns.start)) break;
        ns.start_ready = true;
        ns.pending.clear();
        ns.received = 0;
        ns.game_over = false;
        ns.ledger = agree::Ledger{};
        ns.held_n = 0;
        wake_end_screen();
        return;
    case netp::CHUNK: {
        static netp::Chunk c;
        if (!ns.start_ready || ns.game_over || !netp::parse(m, c) ||
            ns.pending.size() + c.stream.size() > rec::STREAM_CAPACITY ||
            c.passes > UINT32_MAX - ns.received)
            break;
        ns.pending += c.stream;
        ns.received += c.passes;
        return;
    }
    case netp::CHECK: {
        netp::Check c;
        if (!ns.start_ready || !netp::parse(m, c, netp::CHECK)) break;
        ns.ledger.host(c.pass, c.sum);
        return;
    }
    case netp::HELD: {
        netp::Held h;
        if (!ns.start_ready || !netp::parse(m, h)) break;
        // A full list gives up its oldest hold: its note is not shown.
        if (ns.held_n == HELD_WAITING) {
            ns.held_head = (ns.held_head + 1) % HELD_WAITING;
            --ns.held_n;
        }
        ns.held[(ns.held_head + ns.held_n) % HELD_WAITING] = h;
        ++ns.held_n;
        return;
    }
    case netp::PASS: {
        static netp::Pass p;
        if (!ns.start_ready || ns.game_over || !netp::parse(m, p) || p.pass != ns.received + 1 ||
            ns.pending.size() + p.keys.size() + 5 > rec::STREAM_CAPACITY)
            break;
        netp::append_pass(ns.pending, p.keys);
        ++ns.received;
        return;
    }
    case netp::END: {
        netp::End e;
        if (!ns.start_ready || ns.game_over || !netp::parse(m, e) ||
            e.outcome.passes != ns.received)
            break;
        ns.outcome = e.outcome;
        ns.recording_sum = e.recording;
        ns.game_over = true;
        return;
    }
    default: break;
    }
    ns.faulty = true;
}

void client_event(const net::Event& e) {
    switch (e.kind) {
    case net::EventKind::came:
        ns.connected = true;
        ns.host_peer = e.peer;
        return;
    case net::EventKind::message: client_message(e.bytes); return;
    case net::EventKind::went:
        if ((e.data & 0xFF) == netp::R_REFUSED && !ns.refused) {
            const uint32_t d = e.data >> 8;
            ns.refused = true;
            ns.refusal = "the host runs " + std::string(program_name(d & 0xFF)) + " (protocol " +
                         std::to_string(d >> 8) + "), this client " + program_name(my_program()) +
                         " (protocol " + std::to_string(netp::PROTOCOL_VERSION) + ")";
        }
        if (e.data == netp::R_BEHIND || e.data == netp::R_TOO_OFTEN) {
            ns.refused = true;
            ns.refusal = e.data == netp::R_BEHIND
                             ? "this client fell more than 10 s behind the game"
                             : "too many connections from this address in a minute";
        }
        if (e.data == netp::R_HOST_ENDED) ns.ended = true;
        else if (e.data == netp::R_LATE) ns.late = true;
        else if (e.data == netp::R_REPLACED) ns.replaced = true;
        else ns.gone = true;
        ns.connected = false;
        wake_end_screen();
        return;
    }
}

// The game went differently here from the host's, at pass (0: in its outcome or recording):
// the host is told, the recording so far is kept, and the client ends with a failure.
[[noreturn]] void client_disagree(uint32_t pass, uint32_t sum) {
    netp::encode(netp::Check{std::max<uint32_t>(pass, 1), sum}, ns.out, netp::DISAGREE);
    net::send(ns.host_peer, ns.out);
    plat::replace_file(DISAGREE_FILE, rec::encode(rec::so_far()));
    const int seat = ns.start.seat;
    const std::string who =
        seat ? ns.opt.name + " (player " + std::to_string(seat) + ")" : ns.opt.name + " (watching)";
    client_end(1, "the game of " + who + " went differently from the host's at pass " +
                      std::to_string(pass) + "; the recording so far is in " + DISAGREE_FILE);
}

// Whatever came, the client's waits look at it. During a game the client tells the host
// which pass its screen shows, once a second.
bool client_ready() {
    net::service();
    const uint64_t t = plat::ticks_ms();
    if (ns.start_ready && ns.connected && t - ns.acked_ms >= ACK_EVERY_MS) {
        ns.acked_ms = t;
        netp::encode(netp::Ack{rec::pass_number()}, ns.out);
        net::send(ns.host_peer, ns.out);
    }
    return true;
}

// The end of the connection, or a host that broke the protocol, ends the client.
void client_check() {
    if (ns.refused) client_end(1, "the host refused to play: " + ns.refusal);
    if (ns.faulty) client_end(1, "the host sent a message this client cannot take");
    if (ns.late)
        client_end(1, "the host let this client go: it did not catch up with the game in time");
    if (ns.replaced) client_end(1, "this player has joined the host again from elsewhere");
    if (ns.ended) client_end(0, "the host has ended the game");
    if (ns.gone) client_end(1, "the host has gone");
}

void send_keys() {
    if (ns.keys_out.empty()) return;
    netp::Keys k{rec::pass_number(), ns.keys_out};
    netp::encode(k, ns.out);
    net::send(ns.host_peer, ns.out);
    ns.keys_out.clear();
}

void add_key(char c) {
    if (ns.keys_out.size() == netp::MAX_KEYS) send_keys();
    ns.keys_out += c;
}

// The seat's key for an arrow: the one of its four that heads that way.
char arrow_key(int seat, uint8_t scan) {
    int16_t d = 0;
    switch (scan) {
    case plat::SC_UP: d = 4; break;
    case plat::SC_LEFT: d = 3; break;
    case plat::SC_RIGHT: d = 1; break;
    case plat::SC_DOWN: d = 2; break;
    default: return 0;
    }
    const std::string& k = cfg.KE[seat];
    for (int pos = 1; pos <= 4 && pos <= static_cast<int>(k.size()); ++pos)
        if (pos_to_dir(pos) == d) return k[pos - 1];
    return 0;
}

// The client's keyboard during a game: Esc leaves; the seat's keys, its arrows and p go to the
// host.
void client_keys() {
    const int seat = ns.start.seat;
    while (plat::queued_keys() > 0) {
        uint8_t c = plat::readkey();
        if (c == 0) {
            const uint8_t scan = plat::readkey();
            if (seat) c = static_cast<uint8_t>(arrow_key(seat, scan));
            if (c == 0) continue;
        }
        if (c == 27) {
            ns.left = true;
            arena.EXT = true;
            return;
        }
        if (seat && (c == 'p' || cfg.KE[seat].find(static_cast<char>(c)) != std::string::npos))
            add_key(static_cast<char>(c));
    }
    send_keys();
}

// The replay asks for more passes: they are handed on once a few have come (the jitter
// buffer), or at the game's end.
bool client_more(std::string& stream, rec::Outcome& outcome) {
    for (;;) {
        if (ns.left) return false;
        client_check();
        const uint32_t have = ns.received - rec::pass_number();
        if (!ns.pending.empty() && (have >= JITTER || ns.game_over)) {
            stream += ns.pending;
            ns.pending.clear();
            return true;
        }
        if (ns.game_over) {
            outcome = ns.outcome;
            return false;
        }
        plat::pump(plat::KEY_WAIT_MS);
        client_keys();
    }
}

bool client_skip_delay() { return rec::replaying() && ns.received - rec::pass_number() > CATCH_UP; }

void waiting_screen() {
    draw_color(15);
    CLR(0);
    WRTLN("Network game of " + (ns.host_name.empty() ? std::string("the host") : ns.host_name) +
          " at " + ns.opt.address + ":" + std::to_string(ns.opt.port));
    WRTLN("Waiting for the host to start a game. Esc leaves.");
}

std::string token_for() { return ns.opt.address + ":" + std::to_string(ns.opt.port); }

// The token kept from an earlier connection to this host; 0 when there is none.
uint64_t kept_token() {
    std::ifstream f(TOKEN_FILE);
    std::string host, hex;
    if (!(f >> host >> hex) || host != token_for() || hex.size() != 16 ||
        hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        return 0;
    return std::stoull(hex, nullptr, 16);
}

void keep_token() {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(ns.token));
    plat::replace_file(TOKEN_FILE, token_for() + " " + hex + "\n");
}

// The client's part of each pass: its own checksum, and the note of who paused.
void client_pass_done() {
    const uint32_t pass = rec::pass_number() + 1;
    if (agree::compared(pass)) ns.ledger.mine(pass, agree::state_sum());
    if (const uint32_t bad = ns.ledger.disagreed()) client_disagree(bad, ns.ledger.my_sum());
    while (ns.held_n > 0 && ns.held[ns.held_head].pass < pass) {
        ns.held_head = (ns.held_head + 1) % HELD_WAITING;
        --ns.held_n;
    }
    const bool held_now = ns.held_n > 0 && ns.held[ns.held_head].pass == pass;
    pause_note(held_now, held_now ? ns.held[ns.held_head].player : -1);
}

// The games of the host, one after the other, until the host ends or the player leaves.
bool client_run() {
    ns.host_peer = -1;
    // The host's settings played here are never written to this player's settings file.
    game.save_on_close = false;
    ns.token = kept_token();
    std::string error;
    if (!net::connect(ns.opt.address, ns.opt.port, netp::connect_data(my_program()), error))
        plat::fatal(1, error);
    plat::set_wait_fd(net::socket_fd(), client_ready);
    const uint64_t since = plat::ticks_ms();
    bool hello_sent = false;
    while (!ns.welcomed) {
        client_check();
        if (ns.connected && !hello_sent) {
            netp::Hello h;
            h.program = my_program();
            h.version = COIL_VERSION;
            h.rules = COIL_RULES;
            h.name = ns.opt.name;
            h.token = ns.token;
            netp::encode(h, ns.out);
            net::send(ns.host_peer, ns.out);
            hello_sent = true;
        }
        if (plat::ticks_ms() - since > WELCOME_WAIT_MS)
            client_end(1, "no answer from " + ns.opt.address + ":" + std::to_string(ns.opt.port));
        plat::pump(100);
        while (plat::queued_keys() > 0)
            if (plat::readkey() == 27) client_end(0, "");
    }
    keep_token();
    for (;;) {
        waiting_screen();
        while (!ns.start_ready) {
            client_check();
            plat::pump(plat::KEY_WAIT_MS);
            while (plat::queued_keys() > 0)
                if (plat::readkey() == 27) client_end(0, "");
        }
        rec::Recording r;
        try {
            r = rec::parse(ns.start.start, text_build);
        } catch (const rec::Refusal& e) {
            client_end(1, "the host's game cannot be played here: " + e.reason);
        }
        // The host's screen resolution (its cell size comes with its settings).
        if (!text_build && r.start.rescode != cfg.RESCODE) {
            cfg.RESCODE = r.start.rescode;
            GRAPH_INIT();
        }
        ns.names[0] = ns.host_name;
        for (int s = 1; s <= 4; ++s) ns.names[s] = ns.start.names[s];
        ns.note_shown = false;
        plat::clear_keys();
        rec::play_live(r.start, client_more, client_keys);
        if (ns.left) client_end(0, "");
        client_check();
        r.stream = netp::merge_runs(rec::current().stream);
        r.outcome = ns.outcome;
        const std::string file = rec::encode(r);
        if (!(rec::outcome_now() == ns.outcome) ||
            netp::fnv(file.data(), file.size()) != ns.recording_sum)
            client_disagree(rec::pass_number(), agree::state_sum());
        ns.start_ready = false;
        ns.on_end_screen = true;
        plat::try_replace_file(rec::LAST_FILE, file);
        end_screen();
        ns.on_end_screen = false;
        client_check();
    }
}

// ---- The hooks: each does its role's part.

bool arguments(int argc, char** argv) {
    try {
        if (!parse_options(argc, argv, ns.opt)) return false;
    } catch (const std::invalid_argument&) {
        const char* p = program_name(my_program());
        plat::fatal(1, std::string("usage: ") + p + " [--replay FILE] | " + p +
                           " --host [[ADDRESS:]PORT] [--delay MS] [--name NAME] | " + p +
                           " --join ADDRESS[:PORT] [--name NAME]");
    }
    if (ns.opt.name.empty()) ns.opt.name = login_name();
    return true;
}

bool run() {
    if (ns.opt.join) {
        net::set_handler(client_event);
        return client_run();
    }
    std::string error;
    if (!net::listen(ns.opt.address, ns.opt.port, error) ||
        !net::listen_web(ns.opt.address, ns.opt.port, web_site(ns.opt.address, ns.opt.port), error))
        plat::fatal(1, error);
    net::set_handler(host_event);
    plat::set_wait_fd(net::socket_fd(), host_ready);
    std::atexit(host_close);
    return false;
}

bool hosting() { return ns.opt.host && net::running(); }

void game_start() {
    if (hosting()) host_game_start();
}
void pass_keys() {
    if (hosting()) host_pass_keys();
}
void pass_done() {
    if (hosting()) host_pass_done();
    else if (ns.opt.join) client_pass_done();
}
void game_end() {
    if (hosting()) host_game_end();
}
bool skip_delay() { return ns.opt.join && client_skip_delay(); }
// A watching client drives nobody: player 5 is no player's.
int16_t own_player() {
    if (!ns.opt.join || !ns.start_ready) return 0;
    return ns.start.seat ? ns.start.seat : 5;
}

std::string driver(int16_t p) {
    if (!hosting() || p < 1 || p > 4) return "";
    // Between games the page shows the seats the next game will give.
    if (!ns.in_game) assign_seats();
    const Seat& s = ns.seats[p];
    if (s.peer >= 0) return "remote: " + ns.peers[s.peer].name + " " + ns.peers[s.peer].address;
    const bool human = p > cfg.NOFBTS && p <= cfg.NUMP;
    return human && plat::pad_seat_of(p) == 0 ? "keyboard" : "";
}

std::string end_note() { return hosting() ? ns.note : ""; }

}  // namespace

bool parse_options(int argc, char** argv, Options& out) {
    if (argc < 2 || (std::strcmp(argv[1], "--host") != 0 && std::strcmp(argv[1], "--join") != 0))
        return false;
    Options o;
    o.host = std::strcmp(argv[1], "--host") == 0;
    o.join = !o.host;
    o.port = netp::DEFAULT_PORT;
    o.delay_ms = netp::DEFAULT_DELAY_MS;
    int i = 2;
    // The address and port: optional for a host, required for a client.
    if (i < argc && std::strncmp(argv[i], "--", 2) != 0) {
        // ADDRESS[:PORT] for a client; a host's lone number is its port.
        const std::string where = argv[i++];
        const std::size_t colon = where.rfind(':');
        if (o.join || colon != std::string::npos) {
            o.address = where.substr(0, colon);
            if (colon != std::string::npos) o.port = parse_port(where.substr(colon + 1));
        } else {
            o.port = parse_port(where);
        }
        if (o.join && o.address.empty()) throw std::invalid_argument("");
    } else if (o.join) {
        throw std::invalid_argument("");
    }
    for (; i < argc; i += 2) {
        if (i + 1 >= argc) throw std::invalid_argument("");
        const std::string v = argv[i + 1];
        if (std::strcmp(argv[i], "--name") == 0) {
            o.name = netp::clean_name(v);
        } else if (o.host && std::strcmp(argv[i], "--delay") == 0) {
            if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos)
                throw std::invalid_argument("");
            const int d = std::stoi(v);
            if (d > netp::MAX_DELAY_MS) throw std::invalid_argument("");
            o.delay_ms = static_cast<uint16_t>(d);
        } else {
            throw std::invalid_argument("");
        }
    }
    out = o;
    return true;
}

void install() {
    net_hooks.arguments = arguments;
    net_hooks.run = run;
    net_hooks.game_start = game_start;
    net_hooks.pass_keys = pass_keys;
    net_hooks.pass_done = pass_done;
    net_hooks.game_end = game_end;
    net_hooks.skip_delay = skip_delay;
    net_hooks.own_player = own_player;
    net_hooks.driver = driver;
    net_hooks.end_note = end_note;
}

}  // namespace netplay
