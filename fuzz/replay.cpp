// The reader of recorded games on any file, and the replay of what it accepts. The last four
// bytes of the input are replaced by the checksum of the rest, so that the fuzzer reaches past
// the checksum into the fields and the pass stream. The reader may only refuse (never crash or
// take in a field it would write back differently), and an accepted recording of at most
// MAX_PASSES passes is replayed on the fake back end with the arena's invariants checked at its
// end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "arena/arena.h"
#include "display/display.h"
#include "files/strings.h"
#include "fuzz/support.h"
#include "game/game.h"
#include "game/record.h"
#include "platform/error.h"
#include "platform/fake/fake.h"
#include "tests/support/invariants.h"

namespace {

constexpr uint32_t MAX_PASSES = 3000;

std::string strings[NSTR + 1];

void set_up() {
    fuzz::enter_scratch();
    fuzz::ship("coilstrs.txt");
    ::strs.SPATH = "coilstrs.txt";
    READ_STRINGS();
    for (int k = 0; k <= NSTR; ++k) strings[k] = ::strs.STR_A[k];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    std::string bytes = fuzz::bytes_of(data, size);
    if (bytes.size() >= 4) {
        bytes.resize(bytes.size() - 4);
        const uint32_t c = rec::crc32(bytes, bytes.size());
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(c >> (8 * i));
    }
#ifdef COIL_TEXT_BUILD
    const bool text = true;
#else
    const bool text = false;
#endif
    rec::Recording r;
    try {
        r = rec::parse(bytes, text);
    } catch (const rec::Refusal&) {
        return 0;
    }
    const std::string again = rec::encode(r);
    if (rec::encode(rec::parse(again, text)) != again)
        fuzz::fault("a recording reads back differently");
    if (r.outcome.passes > MAX_PASSES) return 0;

    reset_all();
    text_build = text;
    for (int k = 0; k <= NSTR; ++k) ::strs.STR_A[k] = strings[k];
    plat::fake::install();
    fuzz::write_file("game.rec", bytes);
    try {
        rec::load("game.rec");
    } catch (const plat::Failure& e) {
        fuzz::fault(std::string("an accepted recording was refused: ") + e.what());
    }
    rec::settings();
    GRAPH_INIT();
    play();
    if (!::arena.TD) {
        const std::string f = arena_faults();
        if (!f.empty()) fuzz::fault(f);
    }
    if (rec::outcome_now().passes > r.outcome.passes)
        fuzz::fault("the replay outlived its recording");
    graph_done();
    plat::fake::uninstall();
    return 0;
}
