#pragma once
// The pass stream: the key bytes the input stage read in each pass of a game, as a recording
// keeps them and network play sends them (docs/recording.md). A count 2n (n >= 1) stands for n
// passes without keys; a count 2k + 1 (k from 1 to PASS_CAPACITY) for one pass that read the k
// key bytes that follow it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace passes {

// Key bytes one pass may read before its recording is given up.
constexpr std::size_t PASS_CAPACITY = 4096;

// One count of a stream and what it stands for: a run of passes without keys, or one pass and
// its keys (a view into the stream).
struct Item {
    uint32_t passes = 0;
    std::string_view keys;
};

// The item at pos of s, pos moved past it; false at a malformed one (pos is then anywhere).
bool next(std::string_view s, std::size_t& pos, Item& item);
// The passes of a whole stream; false when it is not whole counts and their keys, or holds
// more than 32 bits of passes.
bool count(std::string_view s, uint32_t& passes);

// Appends one pass, with or without keys.
void append_pass(std::string& stream, std::string_view keys);
// Appends a run of n >= 1 empty passes.
void append_empty(std::string& stream, uint32_t n);
// A stream of one count per pass turned into the recording's own form, where a run of empty
// passes is one count.
std::string merge_runs(std::string_view per_pass);
// The first n passes of a stream; a run of empty passes is cut where the n-th pass ends.
std::string first(std::string_view stream, uint32_t n);
// The passes of a stream from byte from on, cut before at most max bytes at a count: the end of
// the piece, with the passes it holds added to passes. A run of empty passes counts whole.
std::size_t cut(std::string_view stream, std::size_t from, std::size_t max, uint32_t& passes);

}  // namespace passes
