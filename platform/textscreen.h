#pragma once
// The text screen in memory: 80 x 50 cells of a CP437 character and a colour 0..15 on black,
// with a cursor, as a DOS text mode. The terminal back end only mirrors it.
#include <cstdint>
#include <string>

namespace plat::txt {

constexpr int COLS = 80;
constexpr int ROWS = 50;

struct Cell {
    uint8_t ch;
    uint8_t color;
    bool operator==(const Cell&) const = default;
};

// Enters the 80 x 50 mode: blank, colour 7, cursor at (1, 1).
void open();
// Leaves it; the cells stay as they were (nothing is drawn any more).
void close();
bool is_open();

void textcolor(int c);  // 0..15 (higher bits are dropped)
int textcolor();
// Blanks every cell (a space in the current colour, as DOS clears) and puts the cursor at (1, 1).
void clrscr();
void gotoxy(int col, int row);  // 1-based; a position off the screen is ignored
int wherex();
int wherey();
// Writes one character at the cursor and advances it; after column 80 the next row begins;
// after the last cell of row 50 the screen scrolls up by one row and the new bottom row is
// blank. Every code 0..255 is a
// character of its own (the screen is written as video memory is, control codes included).
void putch(uint8_t c);
void write(const std::string& s);
void newline();  // to column 1 of the next row (scrolls at the bottom)

Cell cell(int col, int row);  // 1-based
// The 80 cells of a row (1-based), for the back end.
const Cell* row_cells(int row);
// The text of a row as CP437 characters, for tests.
std::string row_text(int row);

// Changed cells for the back end: a cell is marked when its character or colour changes.
bool dirty(int col, int row);
// The changed columns of a row as bits (column c is bit c - 1 of first64 for c <= 64, bit
// c - 65 of rest after that); false when nothing in it changed.
bool dirty_columns(int row, uint64_t& first64, uint64_t& rest);
void clear_dirty();
void mark_all_dirty();
bool any_dirty();

}  // namespace plat::txt
