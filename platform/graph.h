#pragma once
// The graphics screen in memory: an 8-bit framebuffer of colour indices 0..15 with the drawing
// operations of a DOS graphics library. The SDL back end only mirrors it.
#include <cstdint>
#include <string>
#include <vector>

namespace plat::gfx {

struct Rect {
    int x1, y1, x2, y2;  // corners inclusive
};

// The standard 16-colour set as 0xRRGGBB.
extern const uint32_t PALETTE[16];

// Enters a mode of w x h pixels: all black, drawing colour 15, solid lines, fill solid black.
void open(int w, int h);
void close();
bool is_open();
int width();
int height();
int maxx();  // largest pixel column
int maxy();  // largest pixel row

void setcolor(int c);      // drawing colour: lines and text
int getcolor();
void setfillcolor(int c);  // solid fill colour of bar
void setdashed(bool on);   // line style: dashed or solid

uint8_t getpixel(int x, int y);
void putpixel(int x, int y, int c);
// Filled rectangle in the fill colour, corners inclusive, clipped to the screen.
void bar(int x1, int y1, int x2, int y2);
// One-pixel line in the drawing colour and line style.
void line(int x1, int y1, int x2, int y2);
void rectangle(int x1, int y1, int x2, int y2);
// 8 x 8 CP437 text with its top-left corner at (x, y): sets only the pixels of the glyphs,
// in the drawing colour; clipped.
void outtextxy(int x, int y, const std::string& s);

// The 8 x 8 glyph of a CP437 code: 8 rows, top first, most significant bit leftmost.
const uint8_t* glyph(uint8_t c);

// What changed since the last take_dirty, for the back end: the pixels and the areas.
const std::vector<uint8_t>& pixels();
// Returns the changed areas and forgets them; "all" is set when the whole screen changed.
std::vector<Rect> take_dirty(bool& all);
// Marks the whole screen as changed (after an expose, say).
void mark_all_dirty();

}  // namespace plat::gfx
