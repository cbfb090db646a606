// Records the golden games of one program again: `record_golden FOLDER` plays each scripted
// game on the fake back end, as a player would through the main menu's key '1', and writes its
// recording (NAME.rec) and the state it ended in (NAME.txt) into FOLDER. Run by `make golden`
// when a change of the rules is meant; the differences are then there to be read in the tree.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "game/record.h"
#include "platform/fake/fake.h"
#include "tests/golden/golden.h"
#include "tests/support/tempdir.h"

#ifdef GOLDEN_TEXT
constexpr bool TEXT = true;
#else
constexpr bool TEXT = false;
#endif

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    const std::filesystem::path out = std::filesystem::absolute(argv[1]);
    for (const auto& g : golden::games()) {
        if (g.text != TEXT) continue;
        std::string rec, state;
        {
            TempDir dir;
            golden::prepare(g);
            golden::play_script(g);
            rec = TempDir::read(rec::LAST_FILE);
            state = golden::describe();
            graph_done();
            plat::fake::uninstall();
        }
        std::ofstream(out / (std::string(g.name) + ".rec"), std::ios::binary) << rec;
        std::ofstream(out / (std::string(g.name) + ".txt"), std::ios::binary) << state;
        std::printf("%s: %zu bytes, %u passes%s\n", g.name, rec.size(), rec::outcome_now().passes,
                    ::arena.TD ? ", no room" : "");
    }
    return 0;
}
