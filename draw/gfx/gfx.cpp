// The drawing layer of coilgfx: cells are squares of ES pixels on the graphics screen, text is
// the 8 x 8 font at a pixel cursor, 8 pixels per character and 10 per line.
#include <algorithm>
#include <string>

#include "arena/arena.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/saturate.h"

namespace g = plat::gfx;

void GRAPH_INIT() {
    // The driver directory of the strings file has no use here: the screen is in memory.
    const ScreenSize s = screen_size(cfg.RESCODE);
    g::open(s.w, s.h);
    // The back end opens its window now rather than at the first wait.
    plat::pump(0);
}

void graph_done() {
    g::close();
    plat::pump(0);
}

int16_t max_x() { return static_cast<int16_t>(g::maxx()); }
int16_t max_y() { return static_cast<int16_t>(g::maxy()); }

void gotoxy(int16_t col, int16_t row) { INT1(col, row); }

void CLR(uint8_t T) {
    g::setfillcolor(0);
    g::bar(0, 0, g::maxx(), g::maxy());
    INT1(1, 46);
    if (T == 1) WRT(">");
    INT1(1, 1);
}

void SQUARE(int16_t X, int16_t Y) {
    const int L = X * cfg.ES + 1, T = Y * cfg.ES + 1;
    const int R = (X + 1) * cfg.ES - 1, B = (Y + 1) * cfg.ES - 1;
    g::bar(L, T, R, B);
    // An immune snake's cells are outlined in white; a cell erased to black carries no mark.
    if (disp.III && g::getfillcolor() != 0) {
        g::setcolor(15);
        g::line(L, T, R, T);
        g::line(L, T, L, B);
        g::line(R, B, L, B);
        g::line(R, B, R, T);
    }
}

void FRAME(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
    // The open border: a dashed line along the inner edges of the outer ring, whose cells are
    // walls that no snake reaches (positions wrap before them) and are left undrawn.
    g::setcolor(7);
    g::setdashed(true);
    g::rectangle(cfg.ES * (X1 + 1), cfg.ES * (Y1 + 1), cfg.ES * X2, cfg.ES * Y2);
    g::setdashed(false);
    auto wall = [](int x, int y) {
        if (x >= 0 && y >= 0 && x < MAPW_TXT && y < MAPH_TXT) arena.MAP[x][y] = 5;
    };
    for (int x = X1; x <= X2; ++x) {
        wall(x, Y1);
        wall(x, Y2);
    }
    for (int y = Y1; y <= Y2; ++y) {
        wall(X1, y);
        wall(X2, y);
    }
}

void fill_color(int16_t c) { g::setfillcolor(c); }
void draw_color(int16_t c) { g::setcolor(c); }

void erase_prompt() {
    g::setfillcolor(0);
    g::bar(disp.X, disp.Y, 370, disp.Y + 20);
}

void WRT(const std::string& S) {
    g::outtextxy(disp.X, disp.Y, S);
    disp.X = sat_add(disp.X, static_cast<int16_t>(std::min<std::size_t>(8 * S.size(), INT16_MAX)));
}

void WRTLN(const std::string& S) {
    g::outtextxy(disp.X, disp.Y, S);
    disp.Y = sat_add(disp.Y, 10);
    disp.X = 8;
}

void PDATA() {
    disp.X = 1;
    disp.Y = static_cast<int16_t>(g::maxy() - 7);
    g::setfillcolor(0);
    g::bar(1, g::maxy() - 10, g::maxx(), g::maxy());
    for (int16_t p = 1; p <= std::min<int16_t>(cfg.NUMP, 4); ++p) {
        draw_color(CI[p] + 8);
        WRT("p");
        WRTINT(p);
        WRT(": ");
        WRTINT(arena.FRAGI[p]);
        WRT("/");
        WRTINT(arena.DEATHI[p]);
        WRT("; ");
    }
}

void CRASH() {
    while (plat::keypressed()) plat::readkey();
    const uint16_t pause = static_cast<uint16_t>(std::clamp<int32_t>(cfg.FDEL / 128, 0, 65535));
    std::string word;
    do {
        word.clear();
        do {
            plat::delay(pause);
            draw_color(plat::random(2) == 0 ? 0 : 15);
            word += static_cast<char>('a' + plat::random(26));
        } while (plat::random(10) <= 5);
        const int y = plat::random(480);
        const int x = plat::random(640);
        g::outtextxy(x, y, word);
        // Without a pause between letters (delays below 128) each word still waits a moment
        // for a key, as the text build's does, instead of spinning.
    } while (!plat::keypressed_wait(pause == 0 ? 1 : 0));
}
