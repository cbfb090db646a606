#pragma once
// The graphics screen in memory: an 8-bit framebuffer of colour indices 0..15 with the drawing
// operations of a DOS graphics library. The SDL back end only mirrors it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/colours.h"

namespace plat::gfx {

struct Rect {
    int x1, y1, x2, y2;  // corners inclusive
};

// The standard 16-colour set as 0xRRGGBB.
extern const uint32_t PALETTE[COLOURS];

// The dashed line style: bit 15 - (k mod 16) tells whether pixel k of a line, counted from its
// first end, is set; five pixels drawn, three left alone, over and over.
constexpr uint16_t DASH_PATTERN = 0xF8F8;

// Enters a mode of w x h pixels: all black, drawing colour 15, solid lines, fill solid black.
void open(int w, int h);
void close();
bool is_open();
int width();
int height();
int maxx();  // largest pixel column
int maxy();  // largest pixel row

// Colours are taken modulo COLOURS: the screen holds only the 16-colour set.
void setcolor(int c);  // drawing colour: lines and text
int getcolor();
void setfillcolor(int c);  // solid fill colour of bar
int getfillcolor();
void setdashed(bool on);  // line style: dashed or solid
bool dashed();

// Off the screen: getpixel gives 0, putpixel does nothing.
uint8_t getpixel(int x, int y);
void putpixel(int x, int y, int c);
// Filled rectangle in the fill colour, corners inclusive, clipped to the screen; nothing when
// x1 > x2 or y1 > y2.
void bar(int x1, int y1, int x2, int y2);
// One-pixel line in the drawing colour and line style, both ends included; the pixels a dash
// leaves out keep what they had.
void line(int x1, int y1, int x2, int y2);
// Four lines: top left to right, right side down, bottom right to left, left side up.
void rectangle(int x1, int y1, int x2, int y2);
// 8 x 8 CP437 text with its top-left corner at (x, y): sets only the pixels of the glyphs,
// in the drawing colour; clipped.
void outtextxy(int x, int y, const std::string& s);

// The 8 x 8 glyph of a CP437 code: 8 rows, top first, most significant bit leftmost.
const uint8_t* glyph(uint8_t c);

// For the back end: the pixels, row after row, and what changed since the last take_dirty.
const std::vector<uint8_t>& pixels();
bool any_dirty();
// Moves the changed areas into rects (its storage is reused) and forgets them; "all" is set
// when the whole screen is to be sent, and rects is then empty. Up to MAX_DIRTY areas are kept
// apart; beyond that they are merged into their bounding box.
constexpr std::size_t MAX_DIRTY = 64;
void take_dirty(std::vector<Rect>& rects, bool& all);
// Marks the whole screen as changed (after an expose, say).
void mark_all_dirty();

}  // namespace plat::gfx
