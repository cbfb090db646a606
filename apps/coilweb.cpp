// coilweb: the game in a web page; a page served by a coilgfx host joins that host's games.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "arena/arena.h"
#include "display/display.h"
#include "game/game.h"
#include "game/net/netplay.h"
#include "platform/backend.h"
#include "platform/error.h"
#include "platform/pads.h"
#include "platform/web/web_backend.h"

namespace {

// The host that served the page as "ADDRESS:PORT" and the player's name, a line each; empty
// when no host served it.
EM_ASYNC_JS(int, page_host, (char* buf, int size), {
    const text = await Module.coilHost();
    if (!text) return 0;
    stringToUTF8(text, buf, size);
    return 1;
});

}  // namespace

int main() {
    plat::set_program_name("coilweb");
    text_build = false;
    netplay::install();
    char host[256] = {};
    bool joining = false;
    if (page_host(host, sizeof host)) {
        const std::string h(host);
        const std::size_t nl = h.find('\n');
        std::string address = h.substr(0, nl),
                    name = nl == std::string::npos ? "" : h.substr(nl + 1);
        char prog[] = "coilweb", join[] = "--join", name_opt[] = "--name";
        char* argv[] = {prog, join, address.data(), name_opt, name.data(), nullptr};
        joining = net_hooks.arguments(name.empty() ? 3 : 5, argv);
    }
    plat::web::install();
    plat::set_pad_players(&pad_players());
    plat::set_close_handler(close_requested);
    if (startup() && !(joining && net_hooks.run())) main_menu();
    graph_done();
    // Once main has waited, returning from it no longer ends the program in the browser: the
    // page is told and the program ends here.
    plat::run_shutdown_hook();
    std::exit(0);
}
