#pragma once
// How a game ended, as a recording keeps it and network play's END message carries it.
#include <cstdint>

#include "platform/bytes.h"

namespace rec {

// How the game ended, kept to check that a replay went the same way.
struct Outcome {
    uint32_t passes = 0;
    int16_t deathi[5] = {}, fragi[5] = {};
    bool td = false;
    bool operator==(const Outcome&) const = default;
};

// An outcome's bytes in a recording file and in an END message: passes, then deaths and kills
// of players 1..4, then no room.
inline void put_outcome(plat::ByteWriter& w, const Outcome& o) {
    w.u32(o.passes);
    for (int p = 1; p <= 4; ++p) {
        w.i16(o.deathi[p]);
        w.i16(o.fragi[p]);
    }
    w.flag(o.td);
}

inline Outcome get_outcome(plat::ByteReader& r) {
    Outcome o;
    o.passes = r.u32();
    for (int p = 1; p <= 4; ++p) {
        o.deathi[p] = r.i16();
        o.fragi[p] = r.i16();
    }
    o.td = r.flag();
    return o;
}

}  // namespace rec
