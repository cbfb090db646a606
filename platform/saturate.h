#pragma once
// Arithmetic that stops at the limits of a 16-bit number instead of wrapping.
#include <algorithm>
#include <cstdint>

// Adds to a 16-bit counter that a long game could push past its range; it stops at the limit.
inline int16_t sat_add(int16_t a, int16_t b) {
    const int32_t s = int32_t{a} + b;
    return static_cast<int16_t>(std::clamp<int32_t>(s, INT16_MIN, INT16_MAX));
}
