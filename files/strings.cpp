#include "files/strings.h"

#include "platform/dosfile.h"

MessageTable strs;

namespace {
// The strings file's path, every character exclusive-or'ed with SCRAMBLE_KEY. The byte at
// FIXED_POS (1-based) is a decoy: start-up puts FIXED_BYTE there before unscrambling.
constexpr char SCRAMBLE_KEY = 0x5a;
constexpr char STORED_PATH[] = "\x39\x35\x33\x00\x29\x2e\x28\x29\x74\x2e\x22\x2e";  // coilstrs.txt
constexpr std::size_t FIXED_POS = 4;
constexpr char FIXED_BYTE = 'l' ^ SCRAMBLE_KEY;
}  // namespace

uint8_t TWP(uint8_t n) {
    uint8_t r = 1;
    for (uint8_t i = 0; i < n; ++i) r = static_cast<uint8_t>(r * 2);
    return r;
}

char CXOR(char a, char b) {
    uint8_t ua = static_cast<uint8_t>(a), ub = static_cast<uint8_t>(b), r = 0;
    for (uint8_t i = 0; i <= 7; ++i) {
        uint8_t ba = (ua / TWP(i)) % 2, bb = (ub / TWP(i)) % 2;
        r = static_cast<uint8_t>(r + ((ba + bb) % 2) * TWP(i));
    }
    return static_cast<char>(r);
}

void load_spath() {
    strs.SPATH.assign(STORED_PATH, sizeof STORED_PATH - 1);
    strs.SPATH[FIXED_POS - 1] = FIXED_BYTE;
}

void DECODE_SPATH() {
    std::string result;
    for (char c : strs.SPATH) result += CXOR(SCRAMBLE_KEY, c);
    strs.SPATH = result;
}

void READ_STRINGS() {
    plat::TextIn f;
    f.open(strs.SPATH);
    int k = 0;
    do {
        ++k;
        std::string line = f.readln();
        // Lines past the table's last entry are read and dropped.
        if (k <= NSTR) strs.STR_A[k] = line;
    } while (!f.eof());
    f.close();
}

void reset_strings() { strs = MessageTable{}; }
