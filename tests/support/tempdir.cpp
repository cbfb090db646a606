/*
 * Makes a uniquely named folder the process's current one and restores the old one at the end, so
 * relative names land inside it.
 */
#include "tests/support/tempdir.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "coiltest.XXXXXX").string();
    // mkdtemp fills in the X's in place.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    // Restores rights a test may have removed; with ec, failures don't throw from the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string TempDir::read(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
