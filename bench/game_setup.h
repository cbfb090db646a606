#pragma once
// A game of four computer players for the benchmarks, through the headless entry: the shipped
// data files read where they are, nothing written, and nothing shown (there is no back end, so
// the screen in memory is the whole of the drawing).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/headless.h"
#include "tests/support/players.h"

namespace bench {

// A fresh empty folder, entered while it lives, for what a benchmark writes (a recording).
class ScratchFolder {
public:
    ScratchFolder() {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / "coilbench.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
        fs::current_path(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path path_;
};

// Four computer players in the graphics mode rescode with cells of es pixels (coilgfx) or on
// the text screen (coiltxt), at ncycles ticks per second with a delay of fdel milliseconds, on
// the fake clock; the first pass takes the game out of its pause.
inline headless::Setup four_bots(bool text, int16_t rescode, int16_t es, uint16_t ncycles,
                                 int32_t fdel) {
    headless::Setup s;
    s.text = text;
    s.folder = COIL_DATA_DIR;
    s.settings = headless::settings_of(COIL_DATA_DIR);
    players::four(s.settings, 4, 4);
    s.settings.RESCODE = rescode;
    s.settings.ES = es;
    s.settings.NCYCLES = ncycles;
    s.settings.FDEL = fdel;
    return s;
}

}  // namespace bench
