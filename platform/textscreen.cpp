#include "platform/textscreen.h"

#include <algorithm>

namespace plat::txt {

namespace {
Cell cells[ROWS][COLS];
// The changed columns of each row as bits: column 1 is bit 0 of the first word, column 65
// bit 0 of the second.
uint64_t changed_bits[ROWS][2];
bool anything_changed = false;
bool opened = false;
uint8_t color = 7;
int cur_col = 1, cur_row = 1;  // 1-based

void set(int col, int row, Cell c) {
    Cell& at = cells[row - 1][col - 1];
    if (at == c) return;
    at = c;
    changed_bits[row - 1][(col - 1) / 64] |= uint64_t{1} << ((col - 1) % 64);
    anything_changed = true;
}

void blank_row(int row) {
    for (int col = 1; col <= COLS; ++col) set(col, row, Cell{' ', color});
}

// Moves every row up by one; the top row is lost and the bottom row comes out blank.
void scroll_up() {
    for (int row = 1; row < ROWS; ++row)
        for (int col = 1; col <= COLS; ++col) set(col, row, cells[row][col - 1]);
    blank_row(ROWS);
}

void next_row() {
    cur_col = 1;
    if (cur_row < ROWS) ++cur_row;
    else scroll_up();
}
}  // namespace

void open() {
    opened = true;
    color = 7;
    clrscr();
    mark_all_dirty();
}

void close() { opened = false; }
bool is_open() { return opened; }

void textcolor(int c) { color = static_cast<uint8_t>(c & 0x0F); }
int textcolor() { return color; }

void clrscr() {
    for (int row = 1; row <= ROWS; ++row) blank_row(row);
    cur_col = cur_row = 1;
}

void gotoxy(int col, int row) {
    if (col < 1 || col > COLS || row < 1 || row > ROWS) return;
    cur_col = col;
    cur_row = row;
}

int wherex() { return cur_col; }
int wherey() { return cur_row; }

void putch(uint8_t c) {
    set(cur_col, cur_row, Cell{c, color});
    if (cur_col < COLS) ++cur_col;
    else next_row();
}

void write(const std::string& s) {
    for (char c : s) putch(static_cast<uint8_t>(c));
}

void newline() { next_row(); }

Cell cell(int col, int row) {
    if (col < 1 || col > COLS || row < 1 || row > ROWS) return Cell{' ', 0};
    return cells[row - 1][col - 1];
}

const Cell* row_cells(int row) { return cells[std::clamp(row, 1, ROWS) - 1]; }

std::string row_text(int row) {
    std::string s;
    if (row < 1 || row > ROWS) return s;
    for (const Cell& c : cells[row - 1]) s += static_cast<char>(c.ch);
    return s;
}

bool dirty(int col, int row) {
    if (col < 1 || col > COLS || row < 1 || row > ROWS) return false;
    return (changed_bits[row - 1][(col - 1) / 64] >> ((col - 1) % 64)) & 1;
}

bool dirty_columns(int row, uint64_t& first64, uint64_t& rest) {
    if (row < 1 || row > ROWS) return false;
    first64 = changed_bits[row - 1][0];
    rest = changed_bits[row - 1][1];
    return first64 != 0 || rest != 0;
}

void clear_dirty() {
    for (auto& bits : changed_bits) bits[0] = bits[1] = 0;
    anything_changed = false;
}

void mark_all_dirty() {
    for (auto& bits : changed_bits) {
        bits[0] = ~uint64_t{0};
        bits[1] = (uint64_t{1} << (COLS - 64)) - 1;
    }
    anything_changed = true;
}

bool any_dirty() { return anything_changed; }

}  // namespace plat::txt
