#pragma once
// What the fuzz targets share: a private scratch folder that each target works in, the fuzz
// input written to a file there, the shipped data files, and a line splitter that says how a
// DOS text file falls into lines, to hold the game's reader against.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Makes a fresh folder under $TMPDIR (once per process), enters it, and removes it when the
// process ends normally. I/O failures throw plat::Failure from then on.
void enter_scratch();
void write_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& name);
std::string bytes_of(const uint8_t* data, std::size_t size);
// A file of data/ copied into the scratch folder, and its bytes.
void ship(const std::string& name);
std::string shipped(const std::string& name);

// The lines of a DOS text file: it ends at a Ctrl-Z; CR LF, a lone CR and a lone LF each end a
// line; a line break after the last line gives no extra line, but an empty file has one empty
// line. Each line is cut to 255 characters.
std::vector<std::string> dos_lines(const std::string& bytes);

// A broken rule: prints what is wrong and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fault(const std::string& what);

}  // namespace fuzz
