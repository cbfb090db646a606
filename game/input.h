#pragma once
// Key input of a pass: the computer players' keys and the keyboard's into the game's queue,
// the keys of the pass selected from it, the snakes turned.

void input_stage();
