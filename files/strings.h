#pragma once
// The message table: every user-visible line and every data-file name comes from the strings
// file, whose path is built into the program in scrambled form.
#include <cstdint>
#include <string>

constexpr int NSTR = 128;

// The message table and the strings file's path.
struct MessageTable {
    // STR_A[1..128] (files/messages.h names the lines); entry 0 is unused.
    std::string STR_A[NSTR + 1];
    // Path of the strings file: scrambled until DECODE_SPATH has run, plain afterwards.
    std::string SPATH;
};
extern MessageTable strs;

uint8_t TWP(uint8_t n);
char CXOR(char a, char b);
// Puts the stored scrambled path into SPATH and overwrites its one fixed position with the
// fixed byte, as start-up does before DECODE_SPATH.
void load_spath();
void DECODE_SPATH();
void READ_STRINGS();

void reset_strings();
