// INIT on any settings file. What it reads must be usable (at most four players, a resolution
// with bounds, a cell size within them), and must come back unchanged through SCH and INIT.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "arena/arena.h"
#include "files/settings.h"
#include "files/strings.h"
#include "fuzz/support.h"
#include "platform/error.h"

namespace {

auto settings() {
    return std::make_tuple(NCYCLES, FDEL, NUMP, NOFBTS, FLP_I, ES, KE[1], KE[2], KE[3], KE[4], HL,
                           HS, RP, TNP, IMP, IMMC, TWALLS, RESCODE, KBUF, KMODE, DHHC, DHP, RC);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    reset_settings();
    STR_A[1] = "coil.cfg";
    fuzz::write_file("coil.cfg", fuzz::bytes_of(data, size));
    LMIN = 9;
    try {
        INIT();
    } catch (const plat::Failure& e) {
        if (e.code != plat::ERR_INVALID_NUMBER) fuzz::fault(e.what());
        return 0;
    }
    if (LMIN != 0) fuzz::fault("LMIN not reset");
    if (NUMP > 4 || NOFBTS > 4) fuzz::fault("more than four players");
    if (RESCODE < 1 || RESCODE > 4) fuzz::fault("resolution " + std::to_string(RESCODE));
    const int w[5] = {0, 640, 800, 1024, 1280};
    if (ES * 80 < w[RESCODE] || ES * 10 > w[RESCODE])
        fuzz::fault("cell size " + std::to_string(ES));
    for (int p = 1; p <= 4; ++p)
        if (KE[p].size() > 255 || KE[p].find_first_of("\r\n\x1a") != std::string::npos)
            fuzz::fault("key string " + std::to_string(p) + " holds more than a line");

    const auto first = settings();
    SCH();
    reset_settings();
    INIT();
    if (settings() != first) fuzz::fault("the settings changed on their way through the file");
    if (fuzz::dos_lines(fuzz::read_file("coil.cfg")).size() != 23)
        fuzz::fault("SCH wrote other than 23 lines");
    return 0;
}
