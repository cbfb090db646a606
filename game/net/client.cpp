#include "game/net/client.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "arena/arena.h"
#include "controls/controls.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "game/loop.h"
#include "game/net/lobby.h"
#include "game/net/note.h"
#include "game/net/options.h"
#include "game/replay.h"
#include "game/state.h"
#include "netbuild.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "version.h"

namespace netplay {

Client cs;

namespace {

namespace net = plat::net;

// What ends the client, said on its screen too: readable until a key or LAST_WORDS_MS.
void last_words(const std::string& what) {
    draw_color(15);
    CLR(0);
    // Lines that fit the narrowest screen (80 characters), broken between words.
    std::string line;
    for (std::size_t at = 0; at < what.size();) {
        std::size_t end = what.find(' ', at);
        if (end == std::string::npos) end = what.size();
        const std::string word = what.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > 78) {
            WRTLN(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    WRTLN(line);
    WRTLN("A key ends the program.");
    plat::clear_keys();
    const uint64_t until = plat::ticks_ms() + LAST_WORDS_MS;
    while (plat::ticks_ms() < until && !plat::keypressed_wait(plat::KEY_WAIT_MS)) {}
}

// Leaves the program: what happened said on the screen, then the screen restored, what
// happened said on stderr, the status given. A player who left with Esc is told nothing.
[[noreturn]] void client_end(int status, const std::string& what) {
    plat::set_wait_fd(-1, nullptr);
    net::close_all(netp::R_LEFT, 200);
    if (!what.empty()) last_words(what);
    if (status != 0) plat::fatal(status, what);
    plat::finish(what);
}

// How a connection's end for reason ends the client, besides a refusal; and the other way.
Ending ending_of(uint32_t reason) {
    switch (reason) {
    case netp::R_HOST_ENDED: return Ending::host_ended;
    case netp::R_LATE: return Ending::late;
    case netp::R_REPLACED: return Ending::replaced;
    default: return Ending::gone;
    }
}
uint32_t reason_of(Ending e) {
    switch (e) {
    case Ending::host_ended: return netp::R_HOST_ENDED;
    case Ending::late: return netp::R_LATE;
    case Ending::replaced: return netp::R_REPLACED;
    default: return netp::R_NONE;
    }
}

// The client ends so, unless something more telling ended it already.
void end_with(Ending e) { cs.ending = std::max(cs.ending, e); }

// Wakes the end screen, which waits for Enter, when the client has something to do.
void wake_end_screen() {
    if (cs.on_end_screen) plat::queue_key(13);
}

void client_message(std::string_view m) {
    switch (netp::kind_of(m)) {
    case netp::WELCOME: {
        netp::Welcome w;
        if (cs.link == Link::welcomed || !netp::parse(m, w)) break;
        cs.link = Link::welcomed;
        cs.host_name = w.host_name;
        cs.token = w.token;
        cs.watch_only = w.watch;
        return;
    }
    case netp::CHALLENGE: {
        // Proof of the join key; without one, the host refuses or lets this client watch.
        netp::Challenge c;
        if (cs.link != Link::connected || !netp::parse(m, c)) break;
        netp::Answer a;
        if (!opt.key.empty()) a.proof = netp::key_proof(opt.key, c.bytes);
        netp::encode(a, cs.out);
        net::send(cs.host_peer, cs.out);
        return;
    }
    case netp::REFUSE: {
        netp::Refuse r;
        if (!netp::parse(m, r)) break;
        end_with(Ending::refused);
        cs.refusal = r.reason;
        return;
    }
    case netp::START:
        if (cs.link != Link::welcomed || cs.start_ready || !netp::parse(m, cs.start)) break;
        cs.start_ready = true;
        cs.watched = cs.start.seat == 0;
        cs.pending.clear();
        cs.received = 0;
        cs.game_over = false;
        cs.ledger = agree::Ledger{};
        cs.held_n = 0;
        cs.pass_ms = plat::ticks_ms();
        wake_end_screen();
        return;
    case netp::CHUNK: {
        const netp::Chunk& c = cs.chunk;
        if (!cs.start_ready || cs.game_over || !netp::parse(m, cs.chunk) ||
            cs.pending.size() + c.stream.size() > rec::STREAM_CAPACITY ||
            c.passes > UINT32_MAX - cs.received)
            break;
        cs.pending += c.stream;
        cs.received += c.passes;
        cs.pass_ms = plat::ticks_ms();
        return;
    }
    case netp::CHECK: {
        netp::Check c;
        if (!cs.start_ready || !netp::parse(m, c, netp::CHECK)) break;
        cs.ledger.host(c.pass, c.sum);
        return;
    }
    case netp::HELD: {
        netp::Held h;
        if (!cs.start_ready || !netp::parse(m, h)) break;
        // A full list gives up its oldest hold: its note is not shown.
        if (cs.held_n == HELD_WAITING) {
            cs.held_head = (cs.held_head + 1) % HELD_WAITING;
            --cs.held_n;
        }
        cs.held[(cs.held_head + cs.held_n) % HELD_WAITING] = h;
        ++cs.held_n;
        return;
    }
    case netp::LOBBY:
        if (cs.link != Link::welcomed || !netp::parse(m, cs.lobby)) break;
        cs.lobby_new = true;
        return;
    case netp::PASS: {
        const netp::Pass& p = cs.pass;
        if (!cs.start_ready || cs.game_over || !netp::parse(m, cs.pass) ||
            p.pass != cs.received + 1 ||
            cs.pending.size() + p.keys.size() + 5 > rec::STREAM_CAPACITY)
            break;
        passes::append_pass(cs.pending, p.keys);
        ++cs.received;
        cs.pass_ms = plat::ticks_ms();
        return;
    }
    case netp::END: {
        netp::End e;
        if (!cs.start_ready || cs.game_over || !netp::parse(m, e) ||
            e.outcome.passes != cs.received)
            break;
        cs.outcome = e.outcome;
        cs.recording_sum = e.recording;
        cs.game_over = true;
        return;
    }
    default: break;
    }
    end_with(Ending::faulty);
}

}  // namespace

void client_event(const net::Event& e) {
    switch (e.kind) {
    case net::EventKind::came:
        cs.link = Link::connected;
        cs.host_peer = e.peer;
        return;
    case net::EventKind::message: client_message(e.bytes); return;
    case net::EventKind::went: {
        if ((e.data & 0xFF) == netp::R_REFUSED && cs.ending != Ending::refused) {
            // A refusal of the connect data says the host's program and protocol.
            const uint32_t d = e.data >> 8;
            cs.refusal = "the host runs " + std::string(program_name(d & 0xFF)) + " (protocol " +
                         std::to_string(d >> 8) + "), this client " + program_name(my_program()) +
                         " (protocol " + std::to_string(netp::PROTOCOL_VERSION) + ")";
            end_with(Ending::refused);
        }
        const netp::ReasonText& r = netp::reason_text(e.data);
        if (r.refused && r.text) {
            cs.refusal = r.text;
            end_with(Ending::refused);
        }
        end_with(ending_of(e.data));
        wake_end_screen();
        return;
    }
    }
}

namespace {

// The game went differently here from the host's, at pass (0: in its outcome or recording):
// the host is told, the recording so far is kept, and the client ends with a failure.
[[noreturn]] void client_disagree(uint32_t pass, uint32_t sum) {
    netp::encode(netp::Check{std::max<uint32_t>(pass, 1), sum}, cs.out, netp::DISAGREE);
    net::send(cs.host_peer, cs.out);
    plat::replace_file(agree::DISAGREE_FILE, rec::encode(rec::so_far()));
    const int seat = cs.start.seat;
    const std::string who =
        seat ? opt.name + " (player " + std::to_string(seat) + ")" : opt.name + " (watching)";
    client_end(1, "the game of " + who + " went differently from the host's at pass " +
                      std::to_string(pass) + "; the recording so far is in " +
                      agree::DISAGREE_FILE);
}

// Whatever came, the client's waits look at it. During a game the client tells the host
// which pass its screen shows, once a second.
bool client_ready() {
    net::service();
    const uint64_t t = plat::ticks_ms();
    if (cs.start_ready && cs.link != Link::connecting && cs.ending == Ending::none &&
        t - cs.acked_ms >= ACK_EVERY_MS) {
        cs.acked_ms = t;
        netp::encode(netp::Ack{rec::pass_number()}, cs.out);
        net::send(cs.host_peer, cs.out);
    }
    return true;
}

// The end of the connection, or a host that broke the protocol, ends the client.
void client_check() {
    switch (cs.ending) {
    case Ending::none:
    case Ending::left: return;
    case Ending::refused: client_end(1, "the host refused to play: " + cs.refusal);
    case Ending::faulty: client_end(1, "the host sent a message this client cannot take");
    default:
        client_end(cs.ending == Ending::host_ended ? 0 : 1,
                   netp::reason_text(reason_of(cs.ending)).text);
    }
}

void send_keys() {
    if (cs.keys_out.empty()) return;
    netp::Keys k{rec::pass_number(), cs.keys_out};
    netp::encode(k, cs.out);
    net::send(cs.host_peer, cs.out);
    cs.keys_out.clear();
}

void add_key(char c) {
    if (cs.keys_out.size() == netp::MAX_KEYS) send_keys();
    cs.keys_out += c;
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
    const int seat = cs.start.seat;
    while (plat::queued_keys() > 0) {
        uint8_t c = plat::readkey();
        if (c == 0) {
            const uint8_t scan = plat::readkey();
            if (seat) c = static_cast<uint8_t>(arrow_key(seat, scan));
            if (c == 0) continue;
        }
        if (c == 27) {
            end_with(Ending::left);
            arena.EXT = true;
            return;
        }
        if (seat && (c == 'p' || cfg.KE[seat].find(static_cast<char>(c)) != std::string::npos))
            add_key(static_cast<char>(c));
    }
    send_keys();
}

// How long the host has sent no passes, counting up: "waiting for host 2.4 s".
void silent_note(uint64_t ms) {
    char text[48];
    if (ms < 10000)
        std::snprintf(text, sizeof text, "waiting for host %llu.%llu s",
                      static_cast<unsigned long long>(ms / 1000),
                      static_cast<unsigned long long>(ms / 100 % 10));
    else
        std::snprintf(text, sizeof text, "waiting for host %llu s",
                      static_cast<unsigned long long>(ms / 1000));
    note.trouble.assign(text, std::min(std::strlen(text), NOTE_WIDTH));
}

// The replay asks for more passes: they are handed on once a few have come (the jitter
// buffer), or at the game's end.
bool client_more(std::string& stream, rec::Outcome& outcome) {
    for (;;) {
        if (cs.ending == Ending::left) return false;
        // A host that ended after its game's end (closed mid-game) is acted on once the game
        // is played out and saved.
        if (!cs.game_over) client_check();
        const uint32_t have = cs.received - rec::pass_number();
        if (!cs.pending.empty() && (have >= JITTER || cs.game_over)) {
            stream += cs.pending;
            cs.pending.clear();
            return true;
        }
        if (cs.game_over) {
            outcome = cs.outcome;
            return false;
        }
        plat::pump(HOST_SILENT_MS / 5);
        client_keys();
        const uint64_t quiet = plat::ticks_ms() - cs.pass_ms;
        if (quiet > HOST_SILENT_MS) {
            silent_note(quiet);
            show_notes();
        }
    }
}

}  // namespace

bool client_skip_delay() { return rec::replaying() && cs.received - rec::pass_number() > CATCH_UP; }

std::vector<std::string> waiting_lines() {
    std::vector<std::string> out;
    out.push_back("Network game of " +
                  (cs.host_name.empty() ? std::string("the host") : cs.host_name) + " at " +
                  opt.address + ":" + std::to_string(opt.port));
    if (cs.watch_only) out.push_back("Watching only (without the host's join key).");
    out.push_back("Waiting for the host to start a game. Esc leaves.");
    if (!opt.name_note.empty()) out.push_back(opt.name_note);
    if (cs.watched)
        out.push_back("You watched the last game: a seat is given at a game's start when a human "
                      "player is free; the host makes room with more snakes or fewer computer "
                      "players.");
    const netp::Lobby& l = cs.lobby;
    const netp::LobbyEntry* me = l.you ? &l.entries[l.you - 1] : nullptr;
    out.push_back("");
    if (me)
        out.push_back(me->seat ? "you: " + seat_text(me->seat) + " in the next game"
                               : std::string("you: watching the next game"));
    uint32_t rtt = net::link_of(cs.host_peer).round_trip_ms;
    if (rtt == 0 && me) rtt = me->round_trip_ms;
    out.push_back(rtt ? "round trip to the host: " + std::to_string(rtt) + " ms"
                      : "round trip to the host: not measured");
    if (l.n == 0) return out;
    out.push_back("");
    out.push_back("the host's keyboard: " + seat_text(l.host_seat));
    out.push_back("connected: " + std::to_string(l.n));
    for (const std::string& line : lobby_lines(l)) out.push_back(line);
    return out;
}

int16_t client_player() {
    if (!cs.start_ready) return 0;
    return cs.start.seat ? cs.start.seat : 5;
}

namespace {

void waiting_screen() {
    draw_color(15);
    CLR(0);
    for (const std::string& l : waiting_lines()) WRTLN(l);
    cs.lobby_new = false;
}

std::string token_for() { return opt.address + ":" + std::to_string(opt.port); }

// The lines of the token file: each one host's address and port and a token in hex.
std::vector<std::string> token_lines() {
    std::vector<std::string> lines;
    std::ifstream f(TOKEN_FILE);
    for (std::string l; lines.size() < MAX_TOKENS && std::getline(f, l);) lines.push_back(l);
    return lines;
}

// The token of a line for host; 0 when the line is for another host or has none.
uint64_t token_of(const std::string& line, const std::string& host) {
    std::istringstream in(line);
    std::string where, hex;
    if (!(in >> where >> hex) || where != host || hex.size() != 16 ||
        hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        return 0;
    return std::stoull(hex, nullptr, 16);
}

std::string token_line(const std::string& host, uint64_t token) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(token));
    return host + " " + hex;
}

void write_tokens(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    plat::replace_file(TOKEN_FILE, text);
}

}  // namespace

uint64_t claim_token(const std::string& host) {
    if (cs.token_lock < 0) cs.token_lock = plat::open_lock_file(TOKEN_LOCK_FILE);
    // Byte 0 is held while the file is read and written, byte i + 1 while a client runs with
    // line i.
    plat::lock_byte(cs.token_lock, 0, true);
    std::vector<std::string> lines = token_lines();
    uint64_t token = 0;
    cs.token_entry = -1;
    // A line of this host that no client running holds, else a new line, else any line free.
    for (int pass = 0; pass < 3 && cs.token_entry < 0; ++pass) {
        if (pass == 1 && lines.size() < MAX_TOKENS) lines.push_back(token_line(host, 0));
        for (std::size_t i = 0; i < lines.size() && cs.token_entry < 0; ++i) {
            const uint64_t t = token_of(lines[i], host);
            if ((pass == 0 && lines[i].rfind(host + " ", 0) != 0) ||
                (pass == 1 && i + 1 != lines.size()))
                continue;
            if (!plat::lock_byte(cs.token_lock, static_cast<long>(i) + 1, false)) continue;
            cs.token_entry = static_cast<int>(i);
            token = t;
        }
    }
    if (cs.token_entry >= 0) {
        lines[cs.token_entry] = token_line(host, token);
        write_tokens(lines);
    }
    plat::unlock_byte(cs.token_lock, 0);
    return token;
}

void keep_token(const std::string& host, uint64_t token) {
    // Every client of this folder is running: no line is free for this one.
    if (cs.token_entry < 0) return;
    plat::lock_byte(cs.token_lock, 0, true);
    std::vector<std::string> lines = token_lines();
    // Lines lost meanwhile (the file removed by hand) are made again, empty.
    while (lines.size() <= static_cast<std::size_t>(cs.token_entry)) lines.emplace_back();
    lines[cs.token_entry] = token_line(host, token);
    write_tokens(lines);
    plat::unlock_byte(cs.token_lock, 0);
}

// The client's part of each pass: its own checksum, and the note of who paused.
void client_pass_done() {
    const uint32_t pass = rec::pass_number() + 1;
    if (agree::compared(pass)) cs.ledger.mine(pass, agree::state_sum());
    if (const uint32_t bad = cs.ledger.disagreed()) client_disagree(bad, cs.ledger.my_sum());
    while (cs.held_n > 0 && cs.held[cs.held_head].pass < pass) {
        cs.held_head = (cs.held_head + 1) % HELD_WAITING;
        --cs.held_n;
    }
    const bool held_now = cs.held_n > 0 && cs.held[cs.held_head].pass == pass;
    note.trouble.clear();
    pause_note(held_now, held_now ? cs.held[cs.held_head].player : -1);
}

bool client_run() {
    cs.host_peer = -1;
    // The host's settings played here are never written to this player's settings file.
    game.save_on_close = false;
    cs.token = claim_token(token_for());
    draw_color(15);
    CLR(0);
    WRTLN("Connecting to " + opt.address + ":" + std::to_string(opt.port) + ". Esc leaves.");
    std::string error;
    if (!net::connect(opt.address, opt.port, netp::connect_data(my_program()), error))
        plat::fatal(1, error);
    plat::set_wait_fd(net::socket_fd(), client_ready);
    const uint64_t since = plat::ticks_ms();
    bool hello_sent = false;
    while (cs.link != Link::welcomed) {
        client_check();
        if (cs.link == Link::connected && !hello_sent) {
            netp::Hello h;
            h.program = my_program();
            h.version = COIL_VERSION;
            h.rules = COIL_RULES;
            h.name = opt.name;
            h.token = cs.token;
            netp::encode(h, cs.out);
            net::send(cs.host_peer, cs.out);
            hello_sent = true;
        }
        if (plat::ticks_ms() - since > WELCOME_WAIT_MS)
            client_end(1, "no answer from " + opt.address + ":" + std::to_string(opt.port));
        plat::pump(100);
        while (plat::queued_keys() > 0)
            if (plat::readkey() == 27) client_end(0, "");
    }
    keep_token(token_for(), cs.token);
    for (;;) {
        waiting_screen();
        // The round trips on the screen stay current.
        uint64_t drawn_ms = plat::ticks_ms();
        while (!cs.start_ready) {
            client_check();
            plat::pump(plat::KEY_WAIT_MS);
            while (plat::queued_keys() > 0)
                if (plat::readkey() == 27) client_end(0, "");
            if (cs.lobby_new || plat::ticks_ms() - drawn_ms >= LOBBY_EVERY_MS) {
                if (cs.start_ready) break;
                waiting_screen();
                drawn_ms = plat::ticks_ms();
            }
        }
        rec::Recording r;
        try {
            r = rec::parse(cs.start.start, text_build);
        } catch (const rec::Refusal& e) {
            client_end(1, "the host's game cannot be played here: " + e.reason);
        }
        // The host's screen resolution (its cell size comes with its settings).
        if (!text_build && r.start.rescode != cfg.RESCODE) {
            cfg.RESCODE = r.start.rescode;
            GRAPH_INIT();
        }
        note.names[0] = cs.host_name;
        for (int s = 1; s <= 4; ++s) note.names[s] = cs.start.names[s];
        // A seated player is called what the host calls it (another player may have its name).
        if (cs.start.seat) opt.name = cs.start.names[cs.start.seat];
        note.shown = false;
        note.trouble.reserve(NOTE_WIDTH);
        note.trouble.clear();
        note.drawn.reserve(NOTE_WIDTH);
        note.drawn.clear();
        note.you = "you: " + (cs.start.seat ? "player " + std::to_string(cs.start.seat)
                                            : std::string("watching"));
        plat::clear_keys();
        rec::play_live(r.start, client_more, client_keys);
        if (cs.ending == Ending::left) client_end(0, "");
        if (!cs.game_over) client_check();
        r.stream = passes::merge_runs(rec::current().stream);
        r.outcome = cs.outcome;
        const std::string file = rec::encode(r);
        if (!(rec::outcome_now() == cs.outcome) ||
            netp::fnv(file.data(), file.size()) != cs.recording_sum)
            client_disagree(rec::pass_number(), agree::state_sum());
        // The game is over before its save, which a slow disk may hold up while the host's
        // next game already begins: that START is then taken up from the end screen.
        cs.start_ready = false;
        cs.on_end_screen = true;
        plat::try_replace_file(rec::LAST_FILE, file);
        client_check();
        end_screen();
        cs.on_end_screen = false;
        client_check();
    }
}

}  // namespace netplay
