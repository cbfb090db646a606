#pragma once
// Key presses of the window into the DOS key queue.
#include <SDL2/SDL.h>

namespace plat::sdl {

// Keys that give no text: Enter, Esc, Backspace, Tab, Ctrl+letter and the extended keys. While
// the game reads a menu digit, a top-row digit key is its digit whatever the layout types
// there, and the text event that follows it is dropped.
void key_down(const SDL_Keysym& k);
// Printable characters, UTF-8: ASCII as it is, others as their CP437 code or not at all.
void text_input(const char* utf8);

}  // namespace plat::sdl
