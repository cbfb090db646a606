/*
 * Builds the host's list of greeted connections, sends it to them and draws it on the host's own
 * screen. host_lobby fills a netp::Lobby from the peers and the seats; send_lobby and the page
 * both have hs.lobby filled anew before they use it. What was last sent is kept apart, in
 * hs.lobby_sent and hs.lobby_ms, so drawing the page never holds back a send.
 */
#include "game/net/lobby.h"

#include <algorithm>
#include <cstdio>

#include "draw/draw.h"
#include "game/net/host.h"
#include "game/net/options.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/net/net.h"

namespace netplay {

namespace {

namespace net = plat::net;

// The colours of the snakes' heads in coilgfx's score panel (CI + 8), by player.
constexpr const char* SEAT_COLOURS[5] = {"", "magenta", "green", "red", "yellow"};

// What changes the list's look besides the links: who, from where, in which seat.
std::string shape_of(const netp::Lobby& l) {
    std::string s(1, static_cast<char>(l.host_seat));
    for (int i = 0; i < l.n; ++i) {
        const netp::LobbyEntry& e = l.entries[i];
        // The newlines keep the fields apart: without them "ab" from "c" and "a" from "bc" would
        // give the same shape.
        s += e.name + '\n' + e.address + '\n' + static_cast<char>(e.seat);
    }
    return s;
}

// The page's lines: where to join, the host's own seat, every connection.
std::vector<std::string> page_lines() {
    std::vector<std::string> out;
    host_lobby(hs.lobby);
    const std::string port = std::to_string(opt.port);
    out.push_back("Network game of " + opt.name + ": the waiting room. A key goes back.");
    out.push_back("");
    std::vector<std::string> at;
    if (opt.address.empty()) at = net::own_addresses();
    else at.push_back(opt.address);
    if (at.empty()) at.push_back("127.0.0.1");
    out.push_back("Friends join at port " + port + " of:");
    for (const std::string& a : at) {
        std::string line =
            "  " + std::string(program_name(my_program())) + " --join " + a + ":" + port;
        if (my_program() == netp::PROGRAM_GFX)
            line += "   or in a browser http://" + a + ":" + port + "/";
        out.push_back(line);
    }
    out.push_back("");
    out.push_back("This keyboard: " + seat_text(hs.lobby.host_seat));
    out.push_back("Connections: " + std::to_string(hs.lobby.n));
    for (const std::string& l : lobby_lines(hs.lobby)) out.push_back(l);
    return out;
}

}  // namespace

void host_lobby(netp::Lobby& out) {
    // Between games the seats are assigned at each call, for the game to come; during a game they
    // stay as they are.
    if (!hs.in_game) assign_seats();
    out.host_seat = 0;
    // The lowest human slot that no peer holds: with 1 and 2 human and 1 held by a peer, it is 2.
    // It stays 0, watching, when none is free.
    if (!opt.watch)
        for (int s = 1; s <= 4 && out.host_seat == 0; ++s)
            if (human_slot(s) && hs.seats[s].peer < 0) out.host_seat = static_cast<uint8_t>(s);
    out.you = 0;
    out.n = 0;
    for (int i = 0; i < net::MAX_PEERS && out.n < netp::MAX_LOBBY; ++i) {
        const Peer& p = hs.peers[i];
        if (!p.greeted()) continue;
        netp::LobbyEntry& e = out.entries[out.n++];
        const net::PeerLink link = net::link_of(i);
        e.name = p.name;
        e.address = p.address.substr(0, netp::MAX_ADDRESS);
        e.seat = static_cast<uint8_t>(seat_of(i));
        // Held to the field's two bytes: 65536 would wrap to 0, which lobby_lines shows as no time
        // at all.
        e.round_trip_ms = static_cast<uint16_t>(std::min<uint32_t>(link.round_trip_ms, 65535));
        // A loss above 1000 in one entry would make the client's parse refuse the whole list.
        e.loss_permille = static_cast<uint16_t>(std::min<uint32_t>(link.loss_permille, 1000));
    }
}

void send_lobby(uint64_t now_ms) {
    bool anyone = false;
    for (const Peer& p : hs.peers) anyone = anyone || p.greeted();
    if (!anyone) return;
    host_lobby(hs.lobby);
    const std::string shape = shape_of(hs.lobby);
    // Round trips and losses are not in the shape, so a change from 40 to 42 ms waits for the
    // timed send.
    if (shape == hs.lobby_sent && now_ms - hs.lobby_ms < LOBBY_EVERY_MS) return;
    hs.lobby_sent = shape;
    hs.lobby_ms = now_ms;
    // Each connection is told which entry is its own.
    uint8_t n = 0;
    // host_lobby packs the greeted peers in this same order, so their running count is the entry's
    // number, from 1. With peers 0 and 3 greeted, peer 3 is told 2. The two walks must stay alike.
    for (int i = 0; i < net::MAX_PEERS && n < hs.lobby.n; ++i) {
        if (!hs.peers[i].greeted()) continue;
        hs.lobby.you = ++n;
        netp::encode(hs.lobby, hs.out);
        net::queue(i, hs.out);
    }
    net::flush();
}

std::string seat_text(int seat) {
    if (seat < 1 || seat > 4) return "watching";
    return "player " + std::to_string(seat) + " (" + SEAT_COLOURS[seat] + ")";
}

std::vector<std::string> lobby_lines(const netp::Lobby& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.n; ++i) {
        const netp::LobbyEntry& e = l.entries[i];
        char line[96];
        const std::string rtt = e.round_trip_ms ? std::to_string(e.round_trip_ms) + " ms" : "- ms";
        std::snprintf(line, sizeof line, "%c %-12s %-25s %-17s %7s %5.1f%% lost",
                      l.you == i + 1 ? '>' : ' ', e.name.c_str(), e.address.c_str(),
                      seat_text(e.seat).c_str(), rtt.c_str(), e.loss_permille / 10.0);
        out.emplace_back(line);
    }
    return out;
}

void host_lobby_page() {
    std::vector<std::string> shown;
    uint64_t drawn_ms = 0;
    for (;;) {
        const std::vector<std::string> lines = page_lines();
        if (lines != shown || plat::ticks_ms() - drawn_ms >= LOBBY_EVERY_MS) {
            draw_color(15);
            CLR(0);
            for (const std::string& l : lines) WRTLN(l);
            shown = lines;
            drawn_ms = plat::ticks_ms();
        }
        if (plat::keypressed_wait(250)) {
            // A special key comes as 0 and then its code, which would otherwise be left for the
            // next reader.
            if (plat::readkey() == 0) plat::readkey();
            return;
        }
    }
}

}  // namespace netplay
