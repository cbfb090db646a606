// READ_STRINGS on any strings file: entry k is line k of the file, cut to 255 characters, for
// the first 128 lines; every other entry stays empty.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/strings.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    reset_strings();
    const std::string text = fuzz::bytes_of(data, size);
    fuzz::write_file("strings.txt", text);
    ::strs.SPATH = "strings.txt";
    READ_STRINGS();
    const auto expect = fuzz::dos_lines(text);
    for (std::size_t k = 1; k <= NSTR; ++k) {
        const std::string want = k <= expect.size() ? expect[k - 1] : "";
        if (::strs.STR_A[k] != want)
            fuzz::fault("entry " + std::to_string(k) + " differs from its line");
    }
    if (!::strs.STR_A[0].empty()) fuzz::fault("entry 0 was written");
    return 0;
}
