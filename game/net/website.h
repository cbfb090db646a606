#pragma once
// What a host serves to browsers on its TCP port: the browser build's folder and a marker that
// tells the page it was served by a host of coilgfx, or, where a browser cannot join, a short
// page that says how to join instead.
#include <cstdint>
#include <string>

#include "platform/net/net.h"

namespace netplay {

// The site of this program's host listening on address (empty: every address) and port.
plat::net::Site web_site(const std::string& address, uint16_t port);
// The browser build's folder beside the program (site/) or where it is installed; empty when
// there is none.
std::string site_folder();

}  // namespace netplay
