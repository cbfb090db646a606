// coilweb: the game in a web page; a page served by a coilgfx host joins that host's games.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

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
    // A page served by a host joins it, as `--join ADDRESS --name NAME --key WORD` would.
    std::string host, lines[3];
    char prog[] = "coilweb", join[] = "--join", name_opt[] = "--name", key_opt[] = "--key";
    char* argv[8] = {prog};
    int argc = 1;
    if (plat::web::served_by_host(host)) {
        for (std::size_t i = 0, from = 0; i < 3 && from <= host.size(); ++i) {
            const std::size_t nl = std::min(host.find('\n', from), host.size());
            lines[i] = host.substr(from, nl - from);
            from = nl + 1;
        }
        argv[argc++] = join;
        argv[argc++] = lines[0].data();
        for (auto [opt, i] : {std::pair{name_opt, 1}, std::pair{key_opt, 2}}) {
            if (lines[i].empty()) continue;
            argv[argc++] = opt;
            argv[argc++] = lines[i].data();
        }
    }
    const int status = run_program("coilweb", false, install, argc, argv);
    // Once main has waited, returning from it no longer ends the program in the browser: the
    // page is told and the program ends here.
    plat::run_shutdown_hook();
    std::exit(status);
}
