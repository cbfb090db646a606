// Makes the check file of a data file: one checksum byte per line, the lines read exactly as
// the game reads them, so that the game's start-up check passes on the file as shipped.
#include <cstdio>
#include <string>

#include "files/check.h"
#include "platform/dosfile.h"
#include "platform/error.h"

int main(int argc, char** argv) {
    plat::set_program_name("mkcheck");
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkcheck TEXTFILE CHECKFILE\n");
        return 1;
    }
    plat::TextIn in;
    in.open(argv[1]);
    std::string sums;
    // Like the game's check, at least one line: an empty file has one empty line.
    do sums += HASH(in.readln());
    while (!in.eof());
    in.close();
    plat::TextOut out;
    out.create(argv[2]);
    out.write(sums);
    out.close();
    return 0;
}
