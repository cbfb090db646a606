#include "platform/textscreen.h"

#include <algorithm>

#include "platform/colours.h"

namespace plat::txt {

namespace {
// The text screen in memory; every member has its program-start value.
struct TextScreenState {
    Cell cells[ROWS][COLS]{};  // [row][column], 0-based
    // The changed columns of each row as bits: column 1 is bit 0 of the first word, column 65
    // bit 0 of the second.
    uint64_t changed_bits[ROWS][2]{};
    bool anything_changed = false;  // a cell changed since the back end last looked
    bool opened = false;            // the 80 x 50 mode is on
    uint8_t color = 7;              // colour of what is written next
    int cur_col = 1, cur_row = 1;   // the cursor, 1-based
};
TextScreenState st;

void set(int col, int row, Cell c) {
    Cell& at = st.cells[row - 1][col - 1];
    if (at == c) return;
    at = c;
    st.changed_bits[row - 1][(col - 1) / 64] |= uint64_t{1} << ((col - 1) % 64);
    st.anything_changed = true;
}

void blank_row(int row) {
    for (int col = 1; col <= COLS; ++col) set(col, row, Cell{' ', st.color});
}

// Moves every row up by one; the top row is lost and the bottom row comes out blank.
void scroll_up() {
    for (int row = 1; row < ROWS; ++row)
        for (int col = 1; col <= COLS; ++col) set(col, row, st.cells[row][col - 1]);
    blank_row(ROWS);
}

void next_row() {
    st.cur_col = 1;
    if (st.cur_row < ROWS) ++st.cur_row;
    else scroll_up();
}
}  // namespace

void open() {
    st.opened = true;
    st.color = 7;
    clrscr();
    mark_all_dirty();
}

void close() { st.opened = false; }
bool is_open() { return st.opened; }

void textcolor(int c) { st.color = static_cast<uint8_t>(c & (COLOURS - 1)); }
int textcolor() { return st.color; }

void clrscr() {
    for (int row = 1; row <= ROWS; ++row) blank_row(row);
    st.cur_col = st.cur_row = 1;
}

void gotoxy(int col, int row) {
    if (col < 1 || col > COLS || row < 1 || row > ROWS) return;
    st.cur_col = col;
    st.cur_row = row;
}

int wherex() { return st.cur_col; }
int wherey() { return st.cur_row; }

void putch(uint8_t c) {
    set(st.cur_col, st.cur_row, Cell{c, st.color});
    if (st.cur_col < COLS) ++st.cur_col;
    else next_row();
}

void write(const std::string& s) {
    for (char c : s) putch(static_cast<uint8_t>(c));
}

void newline() { next_row(); }

Cell cell(int col, int row) {
    if (col < 1 || col > COLS || row < 1 || row > ROWS) return Cell{' ', 0};
    return st.cells[row - 1][col - 1];
}

const Cell* row_cells(int row) { return st.cells[std::clamp(row, 1, ROWS) - 1]; }

std::string row_text(int row) {
    std::string s;
    if (row < 1 || row > ROWS) return s;
    for (const Cell& c : st.cells[row - 1]) s += static_cast<char>(c.ch);
    return s;
}

bool dirty(int col, int row) {
    if (col < 1 || col > COLS || row < 1 || row > ROWS) return false;
    return (st.changed_bits[row - 1][(col - 1) / 64] >> ((col - 1) % 64)) & 1;
}

bool dirty_columns(int row, uint64_t& first64, uint64_t& rest) {
    if (row < 1 || row > ROWS) return false;
    first64 = st.changed_bits[row - 1][0];
    rest = st.changed_bits[row - 1][1];
    return first64 != 0 || rest != 0;
}

void clear_dirty() {
    for (auto& bits : st.changed_bits) bits[0] = bits[1] = 0;
    st.anything_changed = false;
}

void mark_all_dirty() {
    for (auto& bits : st.changed_bits) {
        bits[0] = ~uint64_t{0};
        bits[1] = (uint64_t{1} << (COLS - 64)) - 1;
    }
    st.anything_changed = true;
}

bool any_dirty() { return st.anything_changed; }

}  // namespace plat::txt
