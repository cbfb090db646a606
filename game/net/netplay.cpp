#include "game/net/netplay.h"

#include "game/hooks.h"
#include "game/net/client.h"
#include "game/net/host.h"
#include "game/net/lobby.h"
#include "game/net/note.h"
#include "game/net/options.h"
#include "game/record.h"
#include "platform/dosfile.h"
#include "platform/net/net.h"

namespace netplay {

namespace {

bool run() {
    if (opt.join) {
        plat::net::set_handler(client_event);
        return client_run();
    }
    host_listen();
    return false;
}

void game_start() {
    if (hosting()) host_game_start();
}
void pass_keys() {
    if (hosting()) host_pass_keys();
}
void pass_done() {
    if (hosting()) host_pass_done();
    else if (opt.join) client_pass_done();
}
void game_end() {
    if (hosting()) host_game_end();
}
void closing() {
    if (hosting()) host_closing();
    else rec::save_closed();
}
bool skip_delay() { return opt.join && client_skip_delay(); }
// A watching client drives nobody: player 5 is no player's.
int16_t own_player() { return opt.join ? client_player() : 0; }
std::string driver(int16_t p) { return host_driver(p); }
std::string end_note() { return hosting() ? hs.note : ""; }
std::string menu_line() {
    return hosting() ? "l: the waiting room (who is connected, where friends join)" : "";
}
bool menu_key(char c) {
    if (!hosting() || (c != 'l' && c != 'L')) return false;
    host_lobby_page();
    return true;
}
// On a client Enter waits for the host's next game, which may also begin by itself.
std::string end_last() {
    return opt.join ? "Press Enter to wait for the host's next game (Esc there leaves)." : "";
}

}  // namespace

void reset() {
    // The token file's lock goes with its descriptor, which the fresh state no longer holds.
    plat::close_lock_file(cs.token_lock);
    opt = Options{};
    hs = Host{};
    cs = Client{};
    note = Note{};
}

void install() {
    net_hooks.arguments = take_options;
    net_hooks.usage = usage;
    net_hooks.run = run;
    net_hooks.game_start = game_start;
    net_hooks.pass_keys = pass_keys;
    net_hooks.pass_done = pass_done;
    net_hooks.game_end = game_end;
    net_hooks.closing = closing;
    net_hooks.skip_delay = skip_delay;
    net_hooks.own_player = own_player;
    net_hooks.driver = driver;
    net_hooks.end_note = end_note;
    net_hooks.end_last = end_last;
    net_hooks.menu_line = menu_line;
    net_hooks.menu_key = menu_key;
    net_hooks.reset = reset;
}

}  // namespace netplay
