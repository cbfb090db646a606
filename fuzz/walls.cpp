// WALLS on any walls file. The first byte picks the cell size of coilgfx at 1280 x 1024 (and so
// the arena's size); the rest is the file. Only wall cells may appear, all of them inside the
// arena, and a value that is not a number may only stop the reading with error 106.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/messages.h"
#include "files/settings.h"
#include "files/strings.h"
#include "fuzz/support.h"
#include "game/loop.h"
#include "game/state.h"
#include "platform/error.h"
#include "platform/fake/fake.h"

namespace {

void set_up() {
    fuzz::enter_scratch();
    reset_all();
#ifdef COIL_TEXT_BUILD
    text_build = true;
#endif
    plat::fake::install();
    ::cfg.RESCODE = 4;
    ::cfg.ES = 16;
    GRAPH_INIT();
    ::strs.STR_A[MSG_WALLS_FILE] = "walls.txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    if (size == 0) return 0;
    // The cell sizes the arena page offers at 1280 x 1024.
    ::cfg.ES = static_cast<int16_t>(16 + data[0] % 87);
    arena_size();
    fuzz::write_file("walls.txt", fuzz::bytes_of(data + 1, size - 1));
    std::memset(::arena.MAP, 0, sizeof ::arena.MAP);
    try {
        WALLS();
    } catch (const plat::Failure& e) {
        if (e.code != plat::ERR_INVALID_NUMBER) fuzz::fault(e.what());
    }
    const int lo = text_build ? 1 : 0;
    for (int x = 0; x < MAPW_TXT; ++x) {
        for (int y = 0; y < MAPH_TXT; ++y) {
            const uint8_t c = ::arena.MAP[x][y];
            if (c != 0 && c != 5) fuzz::fault("code " + std::to_string(c) + " laid");
            if (c == 5 &&
                (x < lo || y < lo || x > ::arena.HM - 1 || y > ::arena.VM - 1 || !on_grid(x, y)))
                fuzz::fault("wall outside the arena at (" + std::to_string(x) + ", " +
                            std::to_string(y) + ")");
        }
    }
    return 0;
}
