#pragma once
// A file replaced in one step, for files whose loss would not stop the program.
#include <string>

namespace plat {

// Writes bytes to a new file of its own beside name (created exclusively, so never through a
// link or over another program's file), brings it to the disk and renames it over name. False
// when any step fails: the old file is then untouched and the new one removed.
bool replace_file(const std::string& name, const std::string& bytes);

// Test hook: the next replace_file fails after writing part of its bytes, as a full disk would.
void fail_next_replace();

}  // namespace plat
