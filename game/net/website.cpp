/*
 * Builds what the host's web port hands to a browser. web_site looks for the browser build through
 * site_folder and, without one, writes a page with the join command instead; the marker and
 * connect data are set either way.
 */
#include "game/net/website.h"

#include <filesystem>
#include <system_error>

#include "arena/arena.h"
#include "game/net/protocol.h"
#include "netbuild.h"

namespace netplay {

namespace fs = std::filesystem;

std::string site_folder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    // Both places are worked out from the program's own path, so without it there is nowhere to
    // look.
    if (ec) return "";
    // In the build the game folder holds it; installed, a folder of its own.
    for (const fs::path& dir :
         {program.parent_path() / "site", program.parent_path() / COIL_SITE_FROM_PROGRAM}) {
        // A folder with just one of the two files is passed over. canonical takes links and dots
        // out of the path, and gives an empty one if it fails.
        if (fs::is_regular_file(dir / "index.html", ec) &&
            fs::is_regular_file(dir / "coilweb.wasm", ec))
            return fs::canonical(dir, ec).string();
    }
    return "";
}

plat::net::Site web_site(const std::string& address, uint16_t port) {
    plat::net::Site s;
    s.data = netp::connect_data(netp::PROGRAM_GFX);
    // A browser may ask for the host by the name it listens by.
    s.name = address;
    // With no address and port 7373, the coilgfx command reads coilgfx --join THIS-MACHINE:7373,
    // and the reader puts in the host's name.
    const std::string join = (text_build ? "coiltxt" : "coilgfx") + std::string(" --join ") +
                             (address.empty() ? "THIS-MACHINE" : address) + ":" +
                             std::to_string(port);
    if (!text_build) s.folder = site_folder();
    if (s.folder.empty()) {
        const std::string why = text_build ? "a browser plays the coilgfx rules only"
                                           : "its browser build is not installed here";
        s.page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Coil "
                 "host</title></head>\n<body><p>This is a Coil network game of " +
                 std::string(text_build ? "coiltxt" : "coilgfx") + ": " + why +
                 ".</p>\n<p>Join it with <code>" + join + "</code></p></body></html>\n";
    }
    s.marker = std::string("{\"program\":\"coilgfx\",\"protocol\":") +
               std::to_string(netp::PROTOCOL_VERSION) + ",\"version\":\"" + COIL_VERSION +
               "\",\"rules\":\"" + COIL_RULES + "\"}\n";
    return s;
}

}  // namespace netplay
