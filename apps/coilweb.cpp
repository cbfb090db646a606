// coilweb: the game in a web page; a page served by a coilgfx host joins that host's games.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "game/game.h"
#include "game/net/netplay.h"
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

// The page's canvas and keys, and the game controllers told who the players are.
void install() {
    plat::web::install();
    plat::set_pad_players(&pad_players());
}

}  // namespace

int main() {
    netplay::install();
    // A page served by a host joins it, as `--join ADDRESS --name NAME` would.
    char host[256] = {};
    std::string address, name;
    char prog[] = "coilweb", join[] = "--join", name_opt[] = "--name";
    char* argv[] = {prog, join, nullptr, name_opt, nullptr, nullptr};
    int argc = 1;
    if (page_host(host, sizeof host)) {
        const std::string h(host);
        const std::size_t nl = h.find('\n');
        address = h.substr(0, nl);
        name = nl == std::string::npos ? "" : h.substr(nl + 1);
        argv[2] = address.data();
        argv[4] = name.data();
        argc = name.empty() ? 3 : 5;
    }
    if (argc == 3) argv[3] = nullptr;
    const int status = run_program("coilweb", false, install, argc, argv);
    // Once main has waited, returning from it no longer ends the program in the browser: the
    // page is told and the program ends here.
    plat::run_shutdown_hook();
    std::exit(status);
}
