/*
 * Gives fuzz targets a working folder, file helpers and a reference line splitter. Relative names
 * resolve against the current folder, so enter_scratch must run before write_file, ship or a
 * relative read_file. The folder's path lives in one static object, whose destructor cleans up at
 * normal exit; fault aborts, which skips that destructor and leaves the folder behind.
 */
#include "fuzz/support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/error.h"

namespace fuzz {

namespace {

struct Scratch {
    std::filesystem::path path;
    ~Scratch() {
        if (path.empty()) return;
        std::error_code ec;
        // Step out first, since some systems refuse to remove a current folder; the error_code
        // overloads keep the destructor from throwing.
        std::filesystem::current_path(path.parent_path(), ec);
        std::filesystem::remove_all(path, ec);
    }
};
Scratch scratch;

}  // namespace

void enter_scratch() {
    if (!scratch.path.empty()) return;
    std::string tmpl = (std::filesystem::temp_directory_path() / "coilfuzz.XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl then holds the real folder name.
    if (!mkdtemp(tmpl.data())) fault("cannot make a scratch folder under " + tmpl);
    scratch.path = tmpl;
    std::filesystem::current_path(scratch.path);
    plat::set_throw_on_failure(true);
}

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) fault("cannot write " + name);
}

std::string read_file(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    if (!f) fault("cannot read " + name);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string bytes_of(const uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::string shipped(const std::string& name) {
    return read_file(std::string(COIL_DATA_DIR) + "/" + name);
}

void ship(const std::string& name) { write_file(name, shipped(name)); }

std::vector<std::string> dos_lines(const std::string& bytes) {
    // Without a Ctrl-Z, find gives npos and substr keeps everything.
    const std::string text = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            lines.back() += c;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        // Only a break with text after it opens a line: "a\r\n" gives one line, "a\n\nb" gives
        // three.
        if (i + 1 < text.size()) lines.emplace_back();
    }
    for (auto& l : lines)
        if (l.size() > 255) l.resize(255);
    return lines;
}

void fault(const std::string& what) {
    std::fprintf(stderr, "\n*** %s\n", what.c_str());
    std::abort();
}

}  // namespace fuzz
