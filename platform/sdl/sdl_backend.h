#pragma once
// The window back end of coilgfx. It opens its window when the graphics screen is opened and
// closes it when the screen is closed, mirrors the screen into it at the program's wait points
// and turns key presses into the DOS key queue. Closing the window is recorded by
// plat::request_close and acted on when the pump returns.

namespace plat::sdl {

// Makes the window the active back end and installs the shutdown hook that closes it.
void install();
// Sends what changed at once, however short the time since the last picture (benchmarks).
void present();
// The window's size in pixels and the size the screen is scaled to inside it (0 without one).
struct Layout {
    int window_w, window_h;
    int picture_w, picture_h;
};
Layout layout();

}  // namespace plat::sdl
