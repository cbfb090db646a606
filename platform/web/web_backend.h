#pragma once
// The browser back end of coilweb. It mirrors the graphics screen onto the page's canvas at the
// program's wait points, turns the page's key presses into the DOS key queue, and gives the
// browser its turn at every wait, so that the game's blocking loops run as they are. Leaving
// the page calls plat::close_now: the page is going away and cannot wait for the next pump.

#include <string>

namespace plat::web {

// Makes the canvas the active back end and installs the shutdown hook that tells the page the
// program is ending.
void install();
// The host that served the page, as "ADDRESS:PORT", the player's name and (when the link
// gave one) the host's join key, a line each: false when the page was not served by a host.
bool served_by_host(std::string& host);

}  // namespace plat::web
