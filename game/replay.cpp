/*
 * Both replays drive play(); only the one of a loaded recording checks its outcome afterwards.
 */
#include "game/replay.h"

#include "game/loop.h"
#include "platform/error.h"

namespace rec {

void replay() {
    play();
    show_end();
    end_screen();
    // left_early() is tested first, so an early exit never compares outcomes.
    if (!left_early() && !(outcome_now() == current().outcome))
        plat::fatal(1, "the replay went differently from the recorded game");
}

void play_live(const Start& start, bool (*more)(std::string& stream, Outcome& outcome),
               void (*keys)()) {
    load_live(start, more, keys);
    play();
    unload_live();
}

}  // namespace rec
