// FILE_CORR on any guarded file and check file, named as the shipped strings file names them.
// Byte 0 picks the file number (bits 0-2) and how the check file is made (bits 3-4), byte 1
// the length L of the check bytes that follow; the rest is the text file.
//   0: the check file is the L bytes;
//   1: the right check file followed by the L bytes;
//   2: the right check file with its last L bytes cut off;
//   3: the right check file with its first bytes xor'ed with the L bytes.
// The check must fail exactly when the check file differs from the right one; an empty check
// file is a read past its end (error 100).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/check.h"
#include "files/messages.h"
#include "files/strings.h"
#include "fuzz/support.h"
#include "platform/error.h"

namespace {

void set_up() {
    fuzz::enter_scratch();
    fuzz::ship("coilstrs.txt");
    ::strs.SPATH = "coilstrs.txt";
    READ_STRINGS();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    if (size < 2) return 0;
    const int16_t N = data[0] % 8;
    const int mode = (data[0] >> 3) % 4;
    const std::size_t L = std::min<std::size_t>(data[1], size - 2);
    const std::string bytes = fuzz::bytes_of(data + 2, L);
    const std::string text = fuzz::bytes_of(data + 2 + L, size - 2 - L);

    std::string right;
    for (const auto& line : fuzz::dos_lines(text)) right += HASH(line);
    std::string check;
    switch (mode) {
    case 0: check = bytes; break;
    case 1: check = right + bytes; break;
    case 2: check = right.substr(0, right.size() - std::min(L, right.size())); break;
    default:
        check = right;
        for (std::size_t i = 0; i < std::min(L, check.size()); ++i) check[i] ^= bytes[i];
        break;
    }

    const std::string T =
        ::strs.STR_A[MSG_GUARDED_HEAD] + std::to_string(N) + ::strs.STR_A[MSG_GUARDED_TAIL];
    const std::string C =
        T.substr(0, 7) + ::strs.STR_A[MSG_CHECK_PART1] + ::strs.STR_A[MSG_CHECK_PART2];
    fuzz::write_file(T, text);
    fuzz::write_file(C, check);
    bool bad;
    try {
        bad = FILE_CORR(N);
    } catch (const plat::Failure& e) {
        if (e.code != plat::ERR_READ_PAST_END || !check.empty()) fuzz::fault(e.what());
        return 0;
    }
    if (check.empty()) fuzz::fault("an empty check file was read");
    if (bad != (check != right))
        fuzz::fault(bad ? "a right check file fails" : "a wrong check file passes");
    return 0;
}
