#pragma once
// A game of four computer players for the benchmarks: the shipped data files in a fresh folder,
// the settings read from there, and a game set up and running (not paused). Nothing is shown:
// there is no back end, so the screen in memory is the whole of the drawing.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "arena/arena.h"
#include "display/display.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/game.h"
#include "platform/backend.h"

namespace bench {

// A copy of the data folder, entered while it lives.
class GameFolder {
public:
    GameFolder() {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / "coilbench.XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
        for (const auto& e : fs::directory_iterator(COIL_DATA_DIR))
            fs::copy_file(e.path(), path_ / e.path().filename());
        fs::current_path(path_);
    }
    ~GameFolder() {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(path_, ec);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

private:
    std::filesystem::path path_;
};

// Sets up a game of four computer players in the graphics mode rescode with cells of es pixels
// (coilgfx) or on the text screen (coiltxt), at ncycles ticks per second with a delay of fdel
// milliseconds, and takes it out of the pause.
inline void start_game(bool text, int16_t rescode, int16_t es, uint16_t ncycles, int32_t fdel) {
    reset_all();
    text_build = text;
    plat::set_backend(nullptr);
    ::strs.SPATH = "coilstrs.txt";
    READ_STRINGS();
    INIT();
    ::cfg.NUMP = 4;
    ::cfg.NOFBTS = 4;
    ::cfg.RESCODE = rescode;
    ::cfg.ES = es;
    ::cfg.NCYCLES = ncycles;
    ::cfg.FDEL = fdel;
    // Through the settings file, as the menus would leave them: reading it back corrects the
    // cell size for the mode.
    SCH();
    INIT();
    GRAPH_INIT();
    arena_size();
    game_setup();
    ::game.PAUSE = false;
}

// One pass of the game loop, as the game runs it.
inline void pass() {
    if (!::game.PAUSE) tick();
    input_stage();
}

}  // namespace bench
