#include "game/net/host.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "files/settings.h"
#include "game/net/agree.h"
#include "game/net/lobby.h"
#include "game/net/note.h"
#include "game/net/options.h"
#include "game/net/transfer.h"
#include "game/net/website.h"
#include "game/record.h"
#include "game/state.h"
#include "netbuild.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/pads.h"
#include "version.h"

namespace netplay {

Host hs;

namespace {

namespace net = plat::net;

// The host's keyboard and controllers while a remote player takes part: held back for the
// delay; a remote seat's keys are not theirs to press.
void divert(uint8_t c, bool extended) {
    if (!host_may_press(hs.seats, c, extended)) return;
    if (hs.host_n == HOST_WAITING) return;
    hs.host_keys[(hs.host_head + hs.host_n) % HOST_WAITING] = {rec::pass_number() + hs.delay_passes,
                                                               c, extended};
    ++hs.host_n;
}

void refuse(int peer, const std::string& reason) {
    netp::Refuse r;
    r.program = my_program();
    r.version = COIL_VERSION;
    r.rules = COIL_RULES;
    r.reason = reason;
    netp::encode(r, hs.out);
    net::send(peer, hs.out);
    net::disconnect(peer, netp::R_REFUSED);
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

// A seat whose player went leaves its snake unsteered through the rest of the game.
void leave_seat(int peer) {
    if (const int s = seat_of(peer)) {
        hs.seats[s].peer = -1;
        hs.seats[s].gone = hs.in_game;
        hs.seats[s].n_waiting = 0;
    }
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool name_taken(int peer, std::string_view name) {
    if (same_name(name, opt.name)) return true;
    for (int i = 0; i < net::MAX_PEERS; ++i)
        if (i != peer && hs.peers[i].greeted() && same_name(hs.peers[i].name, name)) return true;
    return false;
}

std::string build_text(uint8_t program, const std::string& version, uint16_t protocol,
                       const std::string& rules) {
    return std::string(program_name(program)) + " " + version + " (protocol " +
           std::to_string(protocol) + ", rules " + rules + ")";
}

void welcome(int peer, uint64_t token, bool watch_only);

void host_hello(int peer, std::string_view m) {
    netp::Hello h;
    if (!netp::parse(m, h)) {
        net::disconnect(peer, netp::R_REFUSED);
        return;
    }
    if (h.protocol != netp::PROTOCOL_VERSION || h.program != my_program() ||
        h.version != COIL_VERSION || h.rules != COIL_RULES) {
        refuse(peer,
               "the host runs " +
                   build_text(my_program(), COIL_VERSION, netp::PROTOCOL_VERSION, COIL_RULES) +
                   ", this client " + build_text(h.program, h.version, h.protocol, h.rules));
        return;
    }
    Peer& p = hs.peers[peer];
    // The name asked for; the welcome makes it one of its own.
    p.name = h.name;
    if (opt.key.empty()) {
        welcome(peer, h.token, false);
        return;
    }
    // The key is proved, never sent: the answer comes back to host_answer.
    if (!netp::random_bytes(p.challenge, sizeof p.challenge))
        plat::fatal(1, "no random numbers for the join key's challenge");
    p.status = PeerStatus::proving;
    p.token = h.token;
    netp::encode(netp::Challenge{std::string(p.challenge, sizeof p.challenge)}, hs.out);
    net::send(peer, hs.out);
}

// The answer to the join key's challenge: the key proved, or a joiner without it refused or
// let watch, as the host's player chose.
void host_answer(int peer, std::string_view m) {
    netp::Answer a;
    Peer& p = hs.peers[peer];
    if (!netp::parse(m, a)) {
        net::disconnect(peer, netp::R_REFUSED);
        return;
    }
    const std::string mine =
        netp::key_proof(opt.key, std::string_view(p.challenge, sizeof p.challenge));
    const bool proved = netp::same_bytes(a.proof, mine);
    if (!proved && !opt.keyless_watch) {
        refuse(peer, a.proof.empty() ? "this host asks for its join key"
                                     : "the join key is not this host's");
        return;
    }
    welcome(peer, p.token, !proved);
}

// A HELLO taken: the peer is greeted with its reconnect token. One without the join key keeps
// no seat of another connection's token.
void welcome(int peer, uint64_t token, bool watch_only) {
    int greeted = 0;
    for (const Peer& p : hs.peers) greeted += p.greeted();
    if (greeted >= MAX_CONNECTIONS) {
        refuse(peer, "the host has " + std::to_string(MAX_CONNECTIONS) + " connections already");
        return;
    }
    int from_address = 0;
    for (int i = 0; i < net::MAX_PEERS; ++i)
        from_address += hs.peers[i].greeted() && net::ip_of(i) == net::ip_of(peer);
    if (from_address >= net::PEERS_PER_ADDRESS) {
        refuse(peer, "the host takes at most " + std::to_string(net::PEERS_PER_ADDRESS) +
                         " connections from one address");
        return;
    }
    Peer& p = hs.peers[peer];
    p.status = PeerStatus::lobby;
    p.watch_only = watch_only;
    // A player who comes back with its token: an old connection of its that the host still
    // holds gives way, and a seat of the game under way is its own again at once.
    bool known = false;
    if (token != 0 && !watch_only) {
        for (int i = 0; i < net::MAX_PEERS; ++i) {
            if (i == peer || !hs.peers[i].greeted() || hs.peers[i].token != token) continue;
            known = true;
            drop(i, netp::R_REPLACED);
        }
        for (const Seat& s : hs.seats) known = known || (s.token == token && s.peer < 0);
    }
    p.token = known ? token : new_token();
    // After the connection it replaces has gone, whose name it may keep.
    p.name = name_for(peer, p.name);
    for (Seat& s : hs.seats) {
        if (hs.in_game && s.token == p.token && s.peer < 0) {
            s.peer = peer;
            s.gone = false;
        }
    }
    netp::Welcome w{opt.name, p.token, watch_only};
    netp::encode(w, hs.out);
    net::send(peer, hs.out);
    if (hs.in_game) p.status = PeerStatus::joining;
}

// A seated player's game went differently from the host's: both keep the recording so far.
// Watchers are not asked, and each seat is heard once a game, so that no connection can make
// the host write again and again.
void host_disagree(int peer, std::string_view m) {
    netp::Check c;
    const int s = seat_of(peer);
    if (!netp::parse(m, c, netp::DISAGREE) || s == 0 || hs.seats[s].disagreed) return;
    hs.seats[s].disagreed = true;
    hs.note = hs.peers[peer].name + " (player " + std::to_string(s) + ") disagreed at pass " +
              std::to_string(c.pass) + "; ";
    // After the game's end the whole game is in last.rec.
    if (!hs.in_game) {
        hs.note += std::string("the recording is in ") + rec::LAST_FILE;
        return;
    }
    // The game goes on without the copy: its end screen says why there is none.
    const plat::ReplaceFailure f =
        plat::try_replace_file(agree::DISAGREE_FILE, rec::encode(rec::so_far()));
    hs.note += f.code == 0 ? std::string("the recording is in ") + agree::DISAGREE_FILE
                           : std::string(agree::DISAGREE_FILE) + " not written: " + f.what +
                                 " (error " + std::to_string(f.code) + ")";
}

// A remote player's keys: of its seat only, while a game runs, a few per pass.
void host_keys(int peer, std::string_view m) {
    const int seat = seat_of(peer);
    if (!netp::parse(m, hs.keys) || !hs.in_game || seat == 0) return;
    const uint32_t due = due_pass(hs.keys.pass, rec::pass_number(), hs.delay_passes);
    take_keys(hs.seats[seat], seat, hs.keys.keys, due, plat::ticks_ms());
}

// A client's acknowledgement of its pass; none beyond the passes sent counts.
void host_ack(int peer, std::string_view m) {
    netp::Ack a;
    Peer& p = hs.peers[peer];
    if (!netp::parse(m, a) || p.status != PeerStatus::live) return;
    const uint64_t t = plat::ticks_ms();
    // No client's screen is ahead of the host's game: a pass never sent is a lie, unless it is
    // the last acknowledgement of the game before, which may come after this one's start.
    if (a.pass > rec::pass_number() + 1) {
        if (t - p.live_ms >= ACK_GRACE_MS) {
            net::drop(peer, netp::R_NO_ACK);
            p.status = PeerStatus::lobby;
        }
        return;
    }
    p.acked_pass = std::min(a.pass, rec::pass_number());
    p.acked_ms = t;
}

void send_in_game() {
    for (int i = 0; i < net::MAX_PEERS; ++i)
        if (hs.peers[i].status == PeerStatus::live) net::queue(i, hs.out);
    net::flush();
}

// The note that names a client gone quiet, in the words the room beside the scores allows.
void not_answering(const std::string& name) {
    char text[NOTE_WIDTH + 1];
    for (const char* words : {" silent", " not answering", " is not answering"})
        if (name.size() + std::char_traits<char>::length(words) <= NOTE_WIDTH)
            std::snprintf(text, sizeof text, "%s%s", name.c_str(), words);
    note.trouble.assign(text);
}

// The goodbye is resent until each client has it: a lost one would leave a client to say, some
// seconds later, that the host has gone. A client that no longer answers holds the end 2 s.
void host_close() {
    plat::set_wait_fd(-1, nullptr);
    net::close_all(netp::R_HOST_ENDED, GOODBYE_MS);
}

}  // namespace

uint32_t join_allowed(uint32_t ip, uint64_t t) {
    Joins* entry = nullptr;
    Joins* free = nullptr;
    for (Joins& j : hs.joins) {
        if (j.ip != 0 && t - j.since_ms >= JOIN_WINDOW_MS) j = Joins{};
        if (j.ip == ip) entry = &j;
        if (j.ip == 0 && !free) free = &j;
    }
    if (!entry) {
        // An entry is given up only when its minute is over: many addresses cannot wash out
        // the count of one of them.
        if (!free) return netp::R_BUSY;
        entry = free;
        *entry = Joins{ip, t, 0};
    }
    return ++entry->n <= JOINS_PER_MINUTE ? netp::R_NONE : netp::R_TOO_OFTEN;
}

std::string name_for(int peer, std::string_view wanted) {
    const std::size_t first = wanted.find_first_not_of(' ');
    std::string name =
        first == std::string_view::npos
            ? std::string(DEFAULT_NAME)
            : std::string(wanted.substr(first, wanted.find_last_not_of(' ') + 1 - first));
    const std::string base = name;
    for (int n = 2; name_taken(peer, name); ++n) {
        const std::string number = std::to_string(n);
        name = base.substr(0, netp::MAX_NAME - number.size()) + number;
    }
    return name;
}

int seat_of(int peer) {
    for (int p = 1; p <= 4; ++p)
        if (hs.seats[p].peer == peer) return p;
    return 0;
}

void drop(int peer, uint32_t reason) {
    leave_seat(peer);
    net::disconnect(peer, reason);
    hs.peers[peer] = Peer{};
}

void send_start(int peer) {
    netp::Start m;
    m.delay_ms = opt.delay_ms;
    m.delay_passes = hs.delay_passes;
    for (int s = 1; s <= 4; ++s) m.names[s] = note.names[s];
    rec::Recording r;
    r.start = rec::current().start;
    m.start = rec::encode(r);
    m.seat = static_cast<uint8_t>(seat_of(peer));
    netp::encode(m, hs.out);
    net::send(peer, hs.out);
}

void host_event(const net::Event& e) {
    if (e.peer < 0 || e.peer >= net::MAX_PEERS) return;
    Peer& p = hs.peers[e.peer];
    switch (e.kind) {
    case net::EventKind::came:
        if (e.data != netp::connect_data(my_program())) {
            // The other side learns the host's protocol and program from the reason.
            net::disconnect(e.peer, netp::connect_data(my_program()) << 8 | netp::R_REFUSED);
            return;
        }
        if (const uint32_t no = join_allowed(net::ip_of(e.peer), plat::ticks_ms())) {
            net::drop(e.peer, no);
            return;
        }
        p = Peer{};
        p.status = PeerStatus::greeting;
        p.since_ms = plat::ticks_ms();
        p.address = net::address_of(e.peer);
        return;
    case net::EventKind::message:
        if (p.status == PeerStatus::free) return;
        if (p.status == PeerStatus::greeting) {
            host_hello(e.peer, e.bytes);
        } else if (p.status == PeerStatus::proving) {
            host_answer(e.peer, e.bytes);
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
        leave_seat(e.peer);
        p = Peer{};
        return;
    }
}

// The host's traffic never shortens a wait: a paused pass keeps its length.
bool host_ready() {
    net::service();
    const uint64_t t = plat::ticks_ms();
    for (int i = 0; i < net::MAX_PEERS; ++i) {
        Peer& p = hs.peers[i];
        if ((p.status == PeerStatus::greeting || p.status == PeerStatus::proving) &&
            t - p.since_ms > HANDSHAKE_MS) {
            net::disconnect(i, netp::R_SLOW);
            p = Peer{};
        }
        if (p.status == PeerStatus::live &&
            (t - p.acked_ms > BEHIND_MS ||
             rec::pass_number() - p.acked_pass >
                 static_cast<uint64_t>(cfg.NCYCLES) * BEHIND_MS / 1000)) {
            // What waits for it goes too: a client that cannot keep up holds nothing of the host.
            net::drop(i, netp::R_BEHIND);
            p.status = PeerStatus::lobby;
        }
    }
    if (!hs.in_game) send_lobby(t);
    return false;
}

namespace {

// What the host answers an ask of the local network with: the seats free now.
uint8_t free_seats_now() {
    int waiting = 0;
    for (int i = 0; i < net::MAX_PEERS; ++i) waiting += hs.peers[i].greeted() && seat_of(i) == 0;
    return static_cast<uint8_t>(free_seats(hs.seats, !opt.watch, waiting));
}

}  // namespace

void host_listen() {
    std::string error, at;
    if (!net::listen_address(opt.address, at, error) || !net::listen(at, opt.port, error) ||
        !net::listen_web(at, opt.port, web_site(opt.address, opt.port), error))
        plat::fatal(1, error);
    net::set_about({opt.name, my_program(), COIL_VERSION, 0}, free_seats_now);
    net::set_handler(host_event);
    plat::set_wait_fd(net::socket_fd(), host_ready);
    std::atexit(host_close);
}

bool hosting() { return opt.host && net::running(); }

// A remote player keeps its seat while it is a human player's; one without a seat takes the
// highest free human slot.
void assign_seats() {
    for (int s = 1; s <= 4; ++s) {
        Seat& seat = hs.seats[s];
        const int holder = seat.peer;
        seat = Seat{};
        if (holder >= 0 && remote_may_hold(s, !opt.watch) && hs.peers[holder].greeted())
            seat.peer = holder;
    }
    for (int i = 0; i < net::MAX_PEERS; ++i) {
        if (!hs.peers[i].greeted() || hs.peers[i].watch_only || seat_of(i) != 0) continue;
        if (const int s = free_human_slot(hs.seats, !opt.watch)) hs.seats[s].peer = i;
    }
    for (Seat& seat : hs.seats)
        if (seat.peer >= 0) seat.token = hs.peers[seat.peer].token;
}

void host_game_start() {
    // The game's START says the seats: no waiting room goes out from here on.
    hs.in_game = true;
    host_ready();
    assign_seats();
    const bool remote = remote_seat_in_game(hs.seats);
    hs.delay_passes = remote ? delay_passes(opt.delay_ms, cfg.NCYCLES) : 0;
    hs.host_n = 0;
    hs.held_by_p = false;
    hs.note.clear();
    hs.pass.keys.reserve(passes::PASS_CAPACITY);
    hs.chunk.stream.reserve(netp::MAX_CHUNK);
    hs.out.reserve(net::MAX_PACKET);
    note.shown = false;
    note.trouble.reserve(NOTE_WIDTH);
    note.trouble.clear();
    note.drawn.reserve(NOTE_WIDTH);
    note.drawn.clear();
    note.names[0] = opt.name;
    for (int s = 1; s <= 4; ++s)
        note.names[s] = hs.seats[s].peer >= 0 ? hs.peers[hs.seats[s].peer].name : "";
    for (int i = 0; i < net::MAX_PEERS; ++i) {
        Peer& p = hs.peers[i];
        p.acked_pass = 0;
        p.acked_ms = p.live_ms = plat::ticks_ms();
        if (!p.greeted()) continue;
        p.status = PeerStatus::live;
        send_start(i);
    }
    if (remote) plat::set_key_divert(divert);
}

// The keys due in this pass go to the input stage, read before the key queue's: the host's own
// first, then each seat's.
void host_pass_keys() {
    host_ready();
    const uint32_t now = rec::pass_number();
    // A p read in this pass pauses the game; a remote key read after it would resume it at
    // once, so such keys wait for the next pass, where the hold is known.
    bool pause_now = false;
    hs.pauser = -1;
    while (hs.host_n > 0 && hs.host_keys[hs.host_head].due <= now) {
        const Key& k = hs.host_keys[hs.host_head];
        pause_now = pause_now || (!k.extended && k.c == 'p');
        if (pause_now && hs.pauser < 0) hs.pauser = 0;
        if (k.extended) rec::feed_key(0);
        rec::feed_key(k.c);
        hs.host_head = (hs.host_head + 1) % HOST_WAITING;
        --hs.host_n;
    }
    for (int s = 1; s <= 4; ++s) {
        const bool paused_before = pause_now;
        uint8_t keys[KEYS_PER_PASS];
        // A game held with p is resumed from a distance only by p.
        const int n = due_keys(hs.seats[s], now, game.PAUSE && hs.held_by_p, pause_now, keys);
        if (pause_now && !paused_before) hs.pauser = s;
        for (int i = 0; i < n; ++i) rec::feed_key(keys[i]);
    }
}

void host_pass_done() {
    host_transfers();
    const std::string_view keys = rec::pass_keys();
    const bool was_held = hs.held_by_p;
    if (game.PAUSE && keys.find('p') != std::string_view::npos) hs.held_by_p = true;
    if (!game.PAUSE) hs.held_by_p = false;
    const uint32_t pass = rec::pass_number() + 1;
    // A host that nobody watches shows what it shows without network play.
    bool watched = false;
    for (const Peer& p : hs.peers) watched = watched || p.status == PeerStatus::live;
    const bool held_now = watched && hs.held_by_p && !was_held;
    const int who = std::max(hs.pauser, 0);
    note.trouble.clear();
    const uint64_t t = plat::ticks_ms();
    for (const Peer& p : hs.peers)
        if (note.trouble.empty() && p.status == PeerStatus::live && t - p.acked_ms > SILENT_MS)
            not_answering(p.name);
    if (held_now) {
        netp::encode(netp::Held{pass, static_cast<uint8_t>(who)}, hs.out);
        send_in_game();
    }
    pause_note(held_now, who);
    hs.pass.pass = pass;
    hs.pass.keys.assign(keys);
    netp::encode(hs.pass, hs.out);
    send_in_game();
    if (watched && agree::compared(pass)) {
        netp::encode(netp::Check{pass, agree::state_sum()}, hs.out, netp::CHECK);
        send_in_game();
    }
}

void host_game_end() {
    plat::set_key_divert(nullptr);
    // A transfer under way is finished first: its joiner gets the whole game.
    finish_transfers();
    hs.in_game = false;
    const rec::Recording r = rec::so_far();
    const std::string file = rec::encode(r);
    netp::End end{r.outcome, netp::fnv(file.data(), file.size())};
    netp::encode(end, hs.out);
    for (int i = 0; i < net::MAX_PEERS; ++i) {
        Peer& p = hs.peers[i];
        if (p.status == PeerStatus::live) net::send(i, hs.out);
        if (p.status > PeerStatus::lobby) p.status = PeerStatus::lobby;
    }
    for (Seat& s : hs.seats) {
        s.gone = false;
        s.token = 0;
    }
}

namespace {

// The greeted connections without a seat, and how the host makes room for them.
std::string watchers() {
    std::string names;
    for (int i = 0; i < net::MAX_PEERS; ++i)
        if (hs.peers[i].greeted() && seat_of(i) == 0)
            names += (names.empty() ? "" : ", ") + hs.peers[i].name;
    if (names.empty()) return "";
    return "watching: " + names +
           (hs.in_game ? " (seats are given at a game's start)"
                       : " (more snakes or fewer computer players seat them)");
}

}  // namespace

void host_closing() {
    if (!hs.in_game) return rec::save_closed();
    // The pass under way as the recording keeps it: its keys so far and the Esc that ends it.
    hs.pass.pass = rec::pass_number() + 1;
    hs.pass.keys.assign(rec::pass_keys());
    hs.pass.keys += static_cast<char>(27);
    netp::encode(hs.pass, hs.out);
    send_in_game();
    rec::save_closed();
    host_game_end();
}

std::string host_driver(int16_t p) {
    if (!hosting() || p < 0 || p > 4) return "";
    // Between games the page shows the seats the next game will give.
    if (!hs.in_game) assign_seats();
    if (p == 0) return watchers();
    const Seat& s = hs.seats[p];
    if (s.peer >= 0) return "remote: " + hs.peers[s.peer].name + " " + hs.peers[s.peer].address;
    return human_slot(p) && plat::pad_seat_of(p) == 0 ? "keyboard" : "";
}

}  // namespace netplay
