// The DOS text-file reader on any bytes. The first byte says how many of the next bytes are a
// script of reads (line, number, skip) to run in that order; the rest is the file. A second
// reading, line by line to the end, must give exactly the file's lines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "platform/dosfile.h"
#include "platform/error.h"

namespace {

void check_line(const std::string& line) {
    if (line.size() > plat::MAX_LINE)
        fuzz::fault("a line of " + std::to_string(line.size()) + " characters");
    if (line.find_first_of("\r\n\x1a") != std::string::npos)
        fuzz::fault("a line holds a line end or Ctrl-Z");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::enter_scratch();
    if (size == 0) return 0;
    const std::size_t nops = std::min<std::size_t>(data[0] % 32, size - 1);
    const std::string ops = fuzz::bytes_of(data + 1, nops);
    const std::string text = fuzz::bytes_of(data + 1 + nops, size - 1 - nops);
    fuzz::write_file("t.txt", text);

    plat::TextIn f;
    f.open("t.txt");
    for (char op : ops) {
        switch (static_cast<uint8_t>(op) % 4) {
        case 0: check_line(f.readln()); break;
        case 1: try { f.read_int();
            } catch (const plat::Failure& e) {
                if (e.code != plat::ERR_INVALID_NUMBER) fuzz::fault(e.what());
            }
            break;
        case 2: f.skip_line(); break;
        default: f.eof(); break;
        }
    }
    f.close();

    const auto expect = fuzz::dos_lines(text);
    f.open("t.txt");
    std::size_t n = 0;
    do {
        const std::string line = f.readln();
        check_line(line);
        if (n >= expect.size()) fuzz::fault("more lines than the file has");
        if (line != expect[n]) fuzz::fault("line " + std::to_string(n + 1) + " reads wrong");
        ++n;
    } while (!f.eof());
    if (n != expect.size()) fuzz::fault("fewer lines than the file has");
    f.close();
    return 0;
}
