/*
 * Encodes and decodes the counted pass stream. The readers all loop over next until the string
 * ends or an item is rejected; of these loops, only count reports a rejection, while the others
 * return what they had so far.
 */
#include "game/passes.h"

#include <algorithm>

#include "platform/bytes.h"

namespace passes {

bool next(std::string_view s, std::size_t& pos, Item& item) {
    plat::ByteReader r(s, pos);
    const uint32_t v = r.count();
    if (!r.ok || v == 0) return false;
    // The low bit picks the form: 6 is three empty passes, 7 is one pass with the three key bytes
    // after it.
    if (v % 2 == 0) {
        item = {v / 2, {}};
    } else {
        const std::size_t k = v / 2;
        if (k == 0 || k > PASS_CAPACITY) return false;
        item = {1, r.bytes(k)};
        if (!r.ok) return false;
    }
    pos = r.pos();
    return true;
}

bool count(std::string_view s, uint32_t& passes) {
    // Summed in 64 bits, so the total cannot wrap before the test against UINT32_MAX.
    uint64_t n = 0;
    Item it;
    for (std::size_t pos = 0; pos < s.size();) {
        if (!next(s, pos, it)) return false;
        n += it.passes;
        if (n > UINT32_MAX) return false;
    }
    passes = static_cast<uint32_t>(n);
    return true;
}

void append_pass(std::string& stream, std::string_view keys) {
    if (keys.empty()) {
        append_empty(stream, 1);
        return;
    }
    plat::put_count(stream, static_cast<uint32_t>(2 * keys.size() + 1));
    stream += keys;
}

void append_empty(std::string& stream, uint32_t n) { plat::put_count(stream, 2 * n); }

std::string merge_runs(std::string_view per_pass) {
    std::string out;
    out.reserve(per_pass.size());
    uint32_t empty = 0;
    Item it;
    for (std::size_t pos = 0; pos < per_pass.size() && next(per_pass, pos, it);) {
        if (it.keys.empty()) {
            empty += it.passes;
            continue;
        }
        // The pending run goes out before the keys, or the passes would change order.
        if (empty) append_empty(out, empty);
        empty = 0;
        append_pass(out, it.keys);
    }
    if (empty) append_empty(out, empty);
    return out;
}

std::string first(std::string_view stream, uint32_t n) {
    std::string out;
    Item it;
    for (std::size_t pos = 0; n > 0 && pos < stream.size() && next(stream, pos, it);) {
        if (it.keys.empty()) {
            // With n at 3, a run of 5 is written as 3 and ends the loop.
            const uint32_t run = std::min(it.passes, n);
            append_empty(out, run);
            n -= run;
            continue;
        }
        append_pass(out, it.keys);
        --n;
    }
    return out;
}

std::size_t cut(std::string_view stream, std::size_t from, std::size_t max, uint32_t& passes) {
    std::size_t pos = from, end = from;
    Item it;
    // The size test comes after next, so an item that crosses max is decoded but left out; if it
    // is the first, from is returned and passes stays unchanged.
    while (pos < stream.size() && next(stream, pos, it) && pos - from <= max) {
        end = pos;
        passes += it.passes;
    }
    return end;
}

}  // namespace passes
