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
};

// Enters the 80 x 50 mode: blank, colour 7, cursor at (1, 1).
void open();
bool is_open();

void textcolor(int c);
int textcolor();
void clrscr();                 // blanks in the background colour, cursor to (1, 1)
void gotoxy(int col, int row); // 1-based; a position off the screen is ignored
int wherex();
int wherey();
// Writes one character at the cursor and advances it; after column 80 the next row begins;
// after the last cell of row 50 the screen scrolls up by one row.
void putch(uint8_t c);
void write(const std::string& s);
void newline();                // to column 1 of the next row (scrolls at the bottom)

Cell cell(int col, int row);   // 1-based
// The text of a row as CP437 characters, for tests.
std::string row_text(int row);

// Changed cells for the back end.
bool dirty(int col, int row);
void clear_dirty();
void mark_all_dirty();
bool any_dirty();

}  // namespace plat::txt
