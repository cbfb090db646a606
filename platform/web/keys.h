#pragma once
// Key presses of the page into the DOS key queue, with the mapping of the window back end.

namespace plat::web {

// A key press as the browser names it: key is the printed character (UTF-8) or the key's name
// ("Enter", "ArrowUp", "F1"); ctrl and alt are the modifiers held. Whether anything went into
// the key queue.
bool key_down(const char* key, bool ctrl, bool alt);

}  // namespace plat::web
