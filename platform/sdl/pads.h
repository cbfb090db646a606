#pragma once
// Game controllers through SDL's game-controller support, for the window back end: seats given
// first come first served, the d-pad and the left stick turned into one press per push, and
// those presses handed to plat::pad_press. SDL cannot wake a waiting program for a controller,
// so the event pump reads them at every pump and sleeps no longer than wait_limit_ms between.

#include <SDL2/SDL.h>

namespace plat::sdl::pads {

// With the window's video: starts SDL's controllers; those already plugged in then arrive as
// events. Without controller support the game simply has none.
void start();
// Before SDL shuts down: every controller is closed and its seat given up.
void stop();
// Reads the controllers: their buttons become events for handle, the sticks are looked at
// here; true when a stick pressed a key. Called by the event pump before it takes the events.
bool update();
// Plugging, unplugging and buttons; other events are not for the controllers.
void handle(const SDL_Event& e);
// How long the pump may sleep before the controllers must be read again; -1 while none is open.
int wait_limit_ms();

}  // namespace plat::sdl::pads
