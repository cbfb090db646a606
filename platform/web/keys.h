#pragma once
// Key presses of the page into the DOS key queue, with the mapping of the window back end.

namespace plat::web {

// A key press as the browser names it: key is the printed character (UTF-8) or the key's name
// ("Enter", "ArrowUp"), code the key's place on the keyboard ("KeyA", "Digit1"); ctrl and alt
// are the modifiers held. While the game reads a menu digit a top-row digit key is its digit,
// whatever the layout types there. Whether anything went into the key queue.
bool key_down(const char* key, const char* code, bool ctrl, bool alt);

}  // namespace plat::web
