#pragma once
// The drawing layer. coilgfx and coiltxt each link one variant that gives these operations
// under these names: cells as squares of ES pixels in a graphics mode, or as block characters on
// an 80 x 50 text screen. Text output and numeric input are built on them.
#include <cstdint>
#include <string>

// The drawing state shared by both programs.
struct DisplayState {
    // Text cursor in pixels (coilgfx): 8 pixels per character, 10 per line. coiltxt keeps the
    // values but writes where its own text cursor stands.
    int16_t X = 0, Y = 0;
    // Cells are drawn marked as immune: outlined in white in coilgfx, shaded in coiltxt.
    bool III = false;
    char CH = 0;  // the last key read by the menus and by READINT
};
extern DisplayState disp;
// Program-start values of the drawing state.
void reset_display();

// Enters the graphics mode chosen by RESCODE (coilgfx) or the 80 x 50 text screen (coiltxt).
void GRAPH_INIT();
// Leaves it; the window or the terminal is given back.
void graph_done();
int16_t max_x();  // largest pixel column (coilgfx) or screen column (coiltxt)
int16_t max_y();

void INT();
void INT1(int16_t A, int16_t B);
// Moves the screen's own text cursor (coiltxt; 1-based column and row). coilgfx sets the pixel
// cursor to that text position, as INT1 does.
void gotoxy(int16_t col, int16_t row);
void CLR(uint8_t T);
// One arena cell in the fill colour, with the screen's own mark while disp.III is set.
void SQUARE(int16_t X, int16_t Y);
// Frame around the arena whose cells are marked as wall: the dashed outline of an open border
// (coilgfx) or the line-drawing frame (coiltxt).
void FRAME(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2);

// Colour of the cells SQUARE paints (coilgfx: solid fill; coiltxt: text colour).
void fill_color(int16_t c);
// Colour of lines, outlines and text (coilgfx: drawing colour; coiltxt: text colour).
void draw_color(int16_t c);
// Erases the prompt row and the row below from the cursor (coilgfx); nothing in coiltxt.
void erase_prompt();

void WRT(const std::string& S);
void WRTLN(const std::string& S);
void WRTINT(int16_t I);
void WRTLNINT(int16_t I);
void READINT(int16_t& I);
void READCH(char& C);

// Score panel below the arena.
void PDATA();
// Crash screen of a damaged data file; returns when a key is waiting.
void CRASH();
