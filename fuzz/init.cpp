// INIT on any settings file. What it reads must be usable (at most four players, a resolution
// with bounds, a cell size within them), and must come back unchanged through SCH and INIT.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "arena/arena.h"
#include "files/messages.h"
#include "files/settings.h"
#include "files/strings.h"
#include "fuzz/support.h"
#include "platform/error.h"

namespace {

// make_tuple copies the values, key strings included, so a snapshot stays as it was when
// reset_settings and INIT later change cfg.
auto settings() {
    return std::make_tuple(::cfg.NCYCLES, ::cfg.FDEL, ::cfg.NUMP, ::cfg.NOFBTS, ::cfg.FLP_I,
                           ::cfg.ES, ::cfg.KE[1], ::cfg.KE[2], ::cfg.KE[3], ::cfg.KE[4], ::cfg.HL,
                           ::cfg.HS, ::cfg.RP, ::cfg.TNP, ::cfg.IMP, ::cfg.IMMC, ::cfg.TWALLS,
                           ::cfg.RESCODE, ::cfg.KBUF, ::cfg.KMODE, ::cfg.DHHC, ::cfg.DHP, ::cfg.RC);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    // cfg is global and outlives one call, so values left by the previous input must go first.
    reset_settings();
    ::strs.STR_A[MSG_SETTINGS_FILE] = "coil.cfg";
    fuzz::write_file("coil.cfg", fuzz::bytes_of(data, size));
    ::cfg.LMIN = 9;
    try {
        INIT();
    } catch (const plat::Failure& e) {
        if (e.code != plat::ERR_INVALID_NUMBER) fuzz::fault(e.what());
        return 0;
    }
    // LMIN was set to 9 before INIT, so a zero here can only come from INIT itself.
    if (::cfg.LMIN != 0) fuzz::fault("LMIN not reset");
    // Only the upper bound is checked: a hand-edited file may give 0 or -1.
    if (::cfg.NUMP > 4 || ::cfg.NOFBTS > 4) fuzz::fault("more than four players");
    if (::cfg.RESCODE < 1 || ::cfg.RESCODE > 4)
        fuzz::fault("resolution " + std::to_string(::cfg.RESCODE));
    const int w = screen_size(::cfg.RESCODE).w;
    // At a width of 1280 this accepts 16 to 128; the arena page's own limit is tighter, a tenth of
    // the height.
    if (::cfg.ES * 80 < w || ::cfg.ES * 10 > w)
        fuzz::fault("cell size " + std::to_string(::cfg.ES));
    // A line end or Ctrl-Z inside a key string would split or end the file that SCH writes.
    for (int p = 1; p <= 4; ++p)
        if (::cfg.KE[p].size() > 255 || ::cfg.KE[p].find_first_of("\r\n\x1a") != std::string::npos)
            fuzz::fault("key string " + std::to_string(p) + " holds more than a line");

    const auto first = settings();
    SCH();
    // Without this reset, a value that SCH or INIT skipped would still be in memory and compare
    // equal.
    reset_settings();
    INIT();
    if (settings() != first) fuzz::fault("the settings changed on their way through the file");
    // As many lines as settings() has values; a final line break adds none to the count.
    if (fuzz::dos_lines(fuzz::read_file("coil.cfg")).size() != 23)
        fuzz::fault("SCH wrote other than 23 lines");
    return 0;
}
