#pragma once
// Line checksums of the data files against their check files.
#include <cstdint>
#include <string>

char HASH(const std::string& s);
// Compares the lines of text file T with the checksum bytes of check file C; true when they
// differ. Shared by FILE_CORR and STR_CR.
bool check_file(const std::string& T, const std::string& C);
bool FILE_CORR(int16_t N);
bool ONE_CR();
bool STR_CR();
