// coilweb: the game in a web page; a page served by a coilgfx host joins that host's games.
#include <cstdlib>
#include <string>

#include "game/main.h"
#include "game/net/netplay.h"
#include "game/pads.h"
#include "platform/error.h"
#include "platform/pads.h"
#include "platform/web/web_backend.h"

namespace {

// The page's canvas and keys, and the game controllers told who the players are.
void install() {
    plat::web::install();
    plat::set_pad_players(&pad_players());
}

}  // namespace

int main() {
    netplay::install();
    // A page served by a host joins it, as `--join ADDRESS --name NAME` would.
    std::string host, address, name;
    char prog[] = "coilweb", join[] = "--join", name_opt[] = "--name";
    char* argv[] = {prog, join, nullptr, name_opt, nullptr, nullptr};
    int argc = 1;
    if (plat::web::served_by_host(host)) {
        const std::size_t nl = host.find('\n');
        address = host.substr(0, nl);
        name = nl == std::string::npos ? "" : host.substr(nl + 1);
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
