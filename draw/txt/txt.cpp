// The drawing layer of coiltxt: one arena cell is one character of the 80 x 50 text screen.
// X and Y are kept for the shared menu code but text goes where the screen's own cursor stands.
#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/keyboard.h"
#include "platform/textscreen.h"

namespace txt = plat::txt;

namespace {
constexpr uint8_t FULL_BLOCK = 219, MEDIUM_SHADE = 177;
constexpr uint8_t TOP_LEFT = 218, TOP_RIGHT = 191, BOTTOM_LEFT = 192, BOTTOM_RIGHT = 217;
constexpr uint8_t HORIZONTAL = 196, VERTICAL = 179;
constexpr uint8_t WALL_CODE = 5;

// Marks a frame position as wall; positions beyond the grid have no cell to mark.
void mark_wall(int x, int y) {
    if (x >= 0 && x < MAPW_TXT && y >= 0 && y < MAPH_TXT) arena.MAP[x][y] = WALL_CODE;
}
}  // namespace

void GRAPH_INIT() { txt::open(); }

// The back end's shutdown hook gives the terminal back; it serves the other ways out as well.
void graph_done() {
    txt::close();
    plat::run_shutdown_hook();
}

int16_t max_x() { return txt::COLS - 1; }
int16_t max_y() { return txt::ROWS - 1; }

void gotoxy(int16_t col, int16_t row) { txt::gotoxy(col, row); }

void CLR(uint8_t T) {
    txt::clrscr();
    if (T == 1) WRT(">");
    INT1(1, 1);
}

void SQUARE(int16_t X, int16_t Y) {
    txt::gotoxy(static_cast<uint8_t>(X), static_cast<uint8_t>(Y));
    txt::putch(disp.III ? MEDIUM_SHADE : FULL_BLOCK);
}

void FRAME(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
    const int x1 = static_cast<uint8_t>(X1), y1 = static_cast<uint8_t>(Y1);
    const int x2 = static_cast<uint8_t>(X2), y2 = static_cast<uint8_t>(Y2);
    txt::textcolor(8);
    const int rows[2] = {y1, y2};
    const uint8_t left[2] = {TOP_LEFT, BOTTOM_LEFT}, right[2] = {TOP_RIGHT, BOTTOM_RIGHT};
    for (int e = 0; e < 2; ++e) {
        const int y = rows[e];
        txt::gotoxy(x1, y);
        mark_wall(x1, y);
        txt::putch(left[e]);
        for (int i = x1 + 1; i <= x2 - 1; ++i) {
            txt::putch(HORIZONTAL);
            mark_wall(i, y);
        }
        txt::putch(right[e]);
        mark_wall(x2, y);
    }
    for (int x : {x1, x2}) {
        for (int i = y1 + 1; i <= y2 - 1; ++i) {
            txt::gotoxy(x, i);
            mark_wall(x, i);
            txt::putch(VERTICAL);
        }
    }
}

void fill_color(int16_t c) { txt::textcolor(c); }
void draw_color(int16_t c) { txt::textcolor(c); }

void erase_prompt() {}

void WRT(const std::string& S) { txt::write(S); }

void WRTLN(const std::string& S) {
    txt::textcolor(2);
    txt::write(S);
    txt::newline();
}

void PDATA() {
    const int row = arena.VM + 1;
    txt::gotoxy(1, row);
    txt::textcolor(0);
    WRT(std::string(77, 'd'));
    txt::gotoxy(1, row);
    for (int p = 1; p <= cfg.NUMP; ++p) {
        txt::textcolor(arena.HCI[p]);
        WRT("p" + std::to_string(p) + ": " + std::to_string(arena.FRAGI[p]) + "/" +
            std::to_string(arena.DEATHI[p]) + "; ");
    }
}

void CRASH() {
    while (plat::keypressed()) plat::readkey();
    // The same draws as the graphics build's word rain, whose words the text screen does not
    // show; a word ends when a draw of 0..9 exceeds 5. Since nothing is seen to change, the
    // screen sleeps between words as a menu does, until a key comes.
    do {
        do {
            txt::textcolor(plat::random(2) == 0 ? 0 : 15);
            plat::random(26);
        } while (plat::random(10) <= 5);
    } while (!plat::keypressed_wait(plat::KEY_WAIT_MS));
}
