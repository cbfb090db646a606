#include "files/check.h"

#include <cstdint>
#include <string>

#include "files/messages.h"
#include "files/strings.h"
#include "platform/dosfile.h"

namespace {

std::string check_name(const std::string& name, std::size_t keep) {
    return name.substr(0, keep) + strs.STR_A[MSG_CHECK_PART1] + strs.STR_A[MSG_CHECK_PART2];
}

}  // namespace

// The checksum of one line. A line shorter than two characters counts as if the missing
// characters had code 0: the empty line sums to 0, a one-character line to its own code.
char HASH(const std::string& s) {
    auto at = [&s](std::size_t k) { return k <= s.size() ? s[k - 1] : '\0'; };
    char h = CXOR(at(1), at(2));
    for (std::size_t k = 2; k <= s.size(); ++k)
        h = CXOR(static_cast<char>((static_cast<uint8_t>(h) + k) % 256), s[k - 1]);
    return h;
}

// The check file drives the loop: one line of T per byte of C. Once a line has failed, the
// rest is still read but no longer summed; a file whose end comes before the other's fails.
bool check_file(const std::string& T, const std::string& C) {
    plat::TextIn t;
    plat::ByteIn c;
    t.open(T);
    c.open(C);
    bool bad = false;
    // Wider than the line count of any guarded file, so a damaged, overlong check file simply
    // fails instead of overflowing the counter.
    int32_t k = 0;
    do {
        const std::string line = t.readln();
        c.seek(k);
        ++k;
        const uint8_t b = c.read();
        bad = bad || static_cast<uint8_t>(HASH(line)) != b;
        if (c.eof() != t.eof()) bad = true;
    } while (!c.eof());
    t.close();
    c.close();
    return bad;
}

bool FILE_CORR(int16_t N) {
    const std::string T =
        strs.STR_A[MSG_GUARDED_HEAD] + std::to_string(N) + strs.STR_A[MSG_GUARDED_TAIL];
    return check_file(T, check_name(T, 7));
}

bool ONE_CR() {
    bool failed = false;
    for (int16_t N = 0; N <= 7; ++N)
        if (FILE_CORR(N)) failed = true;
    return failed;
}

bool STR_CR() { return check_file(strs.SPATH, check_name(strs.SPATH, 8)); }
