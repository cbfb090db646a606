#pragma once
// A fresh folder per test, entered for the test's duration, with helpers to write files in it.
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Writes bytes exactly as given.
    static void write(const std::string& name, const std::string& bytes);
    static std::string read(const std::string& name);

private:
    std::string path_;
    std::string old_;
};
