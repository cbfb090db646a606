// The golden games of coilgfx replayed by the browser build's compiler and run time (em++,
// under node): each must end exactly as its NAME.txt says, as on the desktop, so that a page
// and a native program of the same rules play the same game from the same passes.
#include <cstdint>
#include <cstdio>
#include <string>

#include "draw/draw.h"
#include "files/messages.h"
#include "files/strings.h"
#include "game/headless.h"
#include "game/loop.h"
#include "game/record.h"
#include "platform/fake/fake.h"
#include "platform/keyboard.h"
#include "tests/golden/golden.h"
#include "tests/support/tempdir.h"

int main() {
    int failed = 0, played = 0;
    for (const auto& g : golden::games()) {
        if (g.text) continue;
        bool same = false;
        {
            TempDir dir;
            headless::Setup s;
            s.text = false;
            s.folder = TEST_DATA_DIR;
            headless::start_replay(golden::folder() + "/" + g.name + ".rec", s);
            headless::run(UINT32_MAX);
            plat::push_key('\r');
            end_screen();
            const std::string got = golden::describe();
            // The end screen of the game, but for its last line: Enter after a replay ends the
            // program.
            std::string want = TempDir::read(golden::folder() + "/" + g.name + ".txt");
            const std::string menu = "\n| " + ::strs.STR_A[MSG_END_LAST] + "\n";
            if (const std::size_t at = want.find(menu); at != std::string::npos)
                want.replace(at, menu.size(), std::string("\n| ") + rec::REPLAY_END_LINE + "\n");
            same = got == want && rec::outcome_now() == rec::current().outcome;
            if (got != want)
                std::printf("--- recorded:\n%s--- replayed:\n%s", want.c_str(), got.c_str());
            graph_done();
            plat::fake::uninstall();
        }
        ++played;
        failed += !same;
        std::printf("%s: %s\n", g.name, same ? "ends as recorded" : "ENDS OTHERWISE");
    }
    std::printf("%d of %d golden games of coilgfx end as recorded\n", played - failed, played);
    return failed == 0 && played > 0 ? 0 : 1;
}
