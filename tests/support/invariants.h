#pragma once
// The arena's invariants, checked from the outside: every live snake's cells are distinct, lie
// in the playing field and carry its code; no other cell carries it; a dead snake holds no
// cell; a live snake's stored length never exceeds its nominal length; directions are 1..4;
// the border ring is wall; in coiltxt column 0 and row 0 stay free.
#include <string>

// Empty when every invariant holds, otherwise what is wrong. With border false the ring is not
// looked at (an arena set up without one). Cheap enough to run after every move.
std::string arena_faults(bool border = true);
