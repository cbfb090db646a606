#pragma once
// What the menu and the settings pages ask and show: a page file, a number typed at the prompt,
// a refusal, a label with its value.
#include <cstdint>
#include <string>

// A page file of the message table's line k on a cleared screen.
void SHOWPAGE(int k);
// A number from lo to hi typed at the prompt of item d, asked again until it is one.
int16_t ASKINT(char d, int16_t lo, int16_t hi);
// The refusal on the command line: the not-allowed message, one key, and the line erased.
void refuse();
// The arena page's cell-size prompt: accepted from screen width / 80 to screen height / 10.
int16_t ask_cell_size();
// A label and its value on one line; in coilgfx the value stands at pixel column x.
void line_value(const std::string& label, int16_t x, int16_t v);
