#pragma once
// The colours of both screens: the DOS set, by its numbers.

namespace plat {

// The colours of the set; a power of two, so that a colour number is taken by its low bits.
constexpr int COLOURS = 16;

}  // namespace plat
