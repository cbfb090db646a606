#pragma once
// Reads text back from the in-memory graphics screen by matching 8 x 8 cells against the font.
#include <string>

// The n characters drawn at pixel (x, y) onwards, 8 pixels apart; a lit pixel is any colour but
// black. A cell that matches no glyph reads as '?', an empty one as ' '.
std::string gfx_text(int x, int y, int n);
// Text line r (pixel row 10 r) from text column 1, with trailing blanks removed.
std::string gfx_line(int r);
