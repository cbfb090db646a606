// The reader of recorded games on any file, and the replay of what it accepts. The last four
// bytes of the input are replaced by the checksum of the rest, so that the fuzzer reaches past
// the checksum into the fields and the pass stream. The reader may only refuse (never crash or
// take in a field it would write back differently), and an accepted recording of at most
// MAX_PASSES passes is replayed through the headless entry with the arena's invariants checked
// at its end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "fuzz/support.h"
#include "game/headless.h"
#include "game/record.h"
#include "platform/error.h"
#include "tests/support/invariants.h"

namespace {

constexpr uint32_t MAX_PASSES = 3000;

void set_up() {
    fuzz::enter_scratch();
    fuzz::ship("coilstrs.txt");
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

    fuzz::write_file("game.rec", bytes);
    headless::Setup s;
    s.text = text;
    try {
        headless::start_replay("game.rec", s);
    } catch (const plat::Failure& e) {
        fuzz::fault(std::string("an accepted recording was refused: ") + e.what());
    }
    headless::run(UINT32_MAX);
    if (!::arena.TD) {
        const std::string f = arena_faults();
        if (!f.empty()) fuzz::fault(f);
    }
    if (rec::outcome_now().passes > r.outcome.passes)
        fuzz::fault("the replay outlived its recording");
    headless::finish();
    return 0;
}
