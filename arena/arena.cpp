// The arena's state and its rules: placing and removing snakes, movement with growth and
// collisions, the food, the walls, and turning snakes end for end.
#include "arena/arena.h"

#include <algorithm>
#include <cstring>

#include "draw/draw.h"
#include "files/messages.h"
#include "files/settings.h"
#include "files/strings.h"
#include "platform/clock.h"
#include "platform/dosfile.h"
#include "platform/saturate.h"

bool text_build = false;

ArenaState arena;
FoodState food;

namespace {

constexpr uint8_t FREE = 0, WALLCODE = 5;
constexpr int16_t FOOD_COLOUR = 3, FOOD_WALL_COLOUR = 7, WALL_COLOUR = 8;

// The code of a cell; a cell outside the grid reads as wall, so nothing ever walks off it.
uint8_t cell(int32_t x, int32_t y) { return on_grid(x, y) ? arena.MAP[x][y] : WALLCODE; }

// A cell of the playing field drawn at random for the food, x first.
void random_field_cell(int16_t& x, int16_t& y) {
    const int16_t base = text_build ? 2 : 1;
    x = static_cast<int16_t>(plat::random(arena.HM - 2) + base);
    y = static_cast<int16_t>(plat::random(arena.VM - 2) + base);
}

bool field_has_free_cell() {
    const int32_t lo = text_build ? 2 : 1;
    for (int32_t x = lo; x < lo + arena.HM - 2; ++x)
        for (int32_t y = lo; y < lo + arena.VM - 2; ++y)
            if (cell(x, y) == FREE) return true;
    return false;
}

void paint(int16_t colour, int16_t x, int16_t y) {
    fill_color(colour);
    SQUARE(x, y);
}

// Black, with a black outline in coilgfx.
void erase(int16_t x, int16_t y) {
    draw_color(0);
    fill_color(0);
    SQUARE(x, y);
}

// A cell that a snake leaves. A snake may be placed over the food, which stays where it is, so
// the cell shows the food again when it lies there.
void vacate(int16_t x, int16_t y) {
    if (x != food.XPI[1] || y != food.YPI[1]) {
        erase(x, y);
        return;
    }
    const bool immune = disp.III;
    disp.III = false;
    paint(FOOD_COLOUR, x, y);
    disp.III = immune;
}

int16_t grow(int16_t n) { return n < MAXLEN ? static_cast<int16_t>(n + 1) : MAXLEN; }

}  // namespace

bool on_grid(int32_t x, int32_t y) {
    const int32_t w = text_build ? MAPW_TXT : MAPW_GFX, h = text_build ? MAPH_TXT : MAPH_GFX;
    return x >= 0 && x < w && y >= 0 && y < h;
}

void PLACESNK(int16_t NP) {
    arena.NI[NP] = 3;
    arena.NV[NP] = 3;
    arena.DI[NP] = DIR_RIGHT;
    arena.DLOG[NP] = DIR_RIGHT;
    arena.DHEAD[NP] = false;
    arena.DHC[NP] = 0;

    // The new snake needs its three cells and seven free ones ahead of its head.
    const int32_t right_border = text_build ? arena.HM : arena.HM - 1;
    int16_t N = 0;
    uint8_t C;
    do {
        if (text_build) {
            arena.PIX[NP][3] = static_cast<int16_t>(plat::random(arena.HM - 2) + 2);
            arena.PIY[NP][3] = static_cast<int16_t>(plat::random(arena.VM - 2) + 2);
        } else {
            arena.PIX[NP][3] = static_cast<int16_t>(plat::random(arena.HM - 8) + 1);
            arena.PIY[NP][3] = static_cast<int16_t>(plat::random(arena.VM - 1) + 1);
        }
        C = FREE;
        for (uint8_t I = 0; I <= 9 && C == FREE; ++I) {
            const int32_t x = arena.PIX[NP][3] + I;
            C = x >= right_border ? WALLCODE : cell(x, arena.PIY[NP][3]);
        }
        ++N;
    } while (C != FREE && N <= 100);

    if (C == FREE && N <= 100) {
        const int16_t x3 = arena.PIX[NP][3], y3 = arena.PIY[NP][3];
        arena.PIX[NP][1] = static_cast<int16_t>(x3 + 2);
        arena.PIY[NP][1] = y3;
        arena.PIX[NP][2] = static_cast<int16_t>(x3 + 1);
        arena.PIY[NP][2] = y3;
        for (int i = 1; i <= 3; ++i) {
            arena.MAP[arena.PIX[NP][i]][arena.PIY[NP][i]] = static_cast<uint8_t>(NP);
            paint(CI[NP], arena.PIX[NP][i], arena.PIY[NP][i]);
        }
        if (cfg.HL) paint(arena.HCI[NP], arena.PIX[NP][1], arena.PIY[NP][1]);
    } else {
        arena.EXT = true;
        arena.TD = true;
    }
}

void DELSNK(int16_t NP) {
    draw_color(0);
    fill_color(0);
    for (int i = 1; i <= arena.NI[NP]; ++i) {
        const int16_t x = arena.PIX[NP][i], y = arena.PIY[NP][i];
        if (!on_grid(x, y)) continue;
        SQUARE(x, y);
        arena.MAP[x][y] = FREE;
    }
}

void ADDON(int16_t& X1, int16_t& Y1, int16_t AX, int16_t AY, int16_t D) {
    const Step s = step_of(D);
    X1 = static_cast<int16_t>(AX + s.dx);
    Y1 = static_cast<int16_t>(AY + s.dy);
    if (!cfg.TWALLS) return;
    // Step past the border ring to the far edge of the playing field.
    if (text_build) {
        if (X1 == 1) X1 = static_cast<int16_t>(arena.HM - 1);
        if (X1 == arena.HM) X1 = 2;
        if (Y1 == 1) Y1 = static_cast<int16_t>(arena.VM - 1);
        if (Y1 == arena.VM) Y1 = 2;
    } else {
        if (X1 == 0) X1 = static_cast<int16_t>(arena.HM - 2);
        if (X1 == arena.HM - 1) X1 = 1;
        if (Y1 == 0) Y1 = static_cast<int16_t>(arena.VM - 2);
        if (Y1 == arena.VM - 1) Y1 = 1;
    }
}

void MOV(int16_t NP) {
    int16_t* const px = arena.PIX[NP];
    int16_t* const py = arena.PIY[NP];
    // The code of the cell ahead of the head.
    auto VER = [&]() -> uint8_t {
        int16_t x, y;
        ADDON(x, y, px[1], py[1], arena.DI[NP]);
        return cell(x, y);
    };

    arena.MOVED[NP] = true;
    bool B = false;

    // The food reached in the last tick is eaten now, with the effects it was given.
    if (arena.PRII[NP]) {
        B = true;
        arena.PRII[NP] = false;
        arena.NI[NP] = grow(arena.NI[NP]);
        if (food.BAD) TURNOVER(NP);
        if (food.IMM) {
            arena.IMI[NP] = true;
            arena.IMC[NP] = cfg.IMMC;
        }
        if (food.DHH) {
            arena.DHEAD[NP] = true;
            arena.DHC[NP] = cfg.DHHC;
        }
    }

    disp.III = arena.IMI[NP];

    const uint8_t V = VER();
    // In kill mode the snake that is run into grows.
    if (V >= 1 && V <= cfg.NUMP && cfg.KMODE && V != NP && !arena.IMI[NP])
        arena.NI[V] = grow(arena.NI[V]);

    if (V == FREE) {
        for (int i = arena.NV[NP] + 2; i >= 2; --i) {
            px[i] = px[i - 1];
            py[i] = py[i - 1];
        }
        ++arena.NV[NP];
        ADDON(px[1], py[1], px[2], py[2], arena.DI[NP]);
        paint(arena.HCI[NP], px[1], py[1]);
        arena.MAP[px[1]][py[1]] = static_cast<uint8_t>(NP);
        if (arena.NI[NP] > 1) paint(CI[NP], px[2], py[2]);
        draw_color(15);
    } else {
        // Held in place: the snake shrinks, and dies when nothing is left.
        if (!arena.IMI[NP]) --arena.NI[NP];
        if (arena.NI[NP] == cfg.LMIN) {
            arena.LI[NP] = false;
            arena.DEATHI[NP] = sat_add(arena.DEATHI[NP], 1);
            if (V == WALLCODE) arena.FRAGI[NP] = sat_add(arena.FRAGI[NP], -1);
            else arena.FRAGI[V] = sat_add(arena.FRAGI[V], 1);
            PDATA();
            arena.COUNTER[NP] = 5;
            DELSNK(NP);
        }
    }

    // The tail leaves its cell unless growth is owed.
    const int T = arena.NI[NP] + 1;
    const bool tail_is_head = px[T] == px[1] && py[T] == py[1];
    if (cell(px[T], py[T]) == NP && !(tail_is_head && arena.NI[NP] > 2) &&
        arena.NI[NP] == arena.NV[NP] - 1) {
        // A double-headed snake shows the head colour at both ends.
        if (arena.DHEAD[NP] && arena.NI[NP] > 0)
            paint(arena.HCI[NP], px[arena.NI[NP]], py[arena.NI[NP]]);
        --arena.NV[NP];
        vacate(px[T], py[T]);
        arena.MAP[px[T]][py[T]] = FREE;
    }

    // After eating, and in the last immune tick, the whole snake is drawn again.
    if (B || arena.IMC[NP] == 1) {
        if (arena.IMC[NP] == 1) disp.III = false;
        fill_color(CI[NP]);
        for (int i = 2; i <= arena.NV[NP]; ++i)
            if (cell(px[i], py[i]) == NP) SQUARE(px[i], py[i]);
        paint(cfg.HL ? arena.HCI[NP] : CI[NP], px[1], py[1]);
    }
    disp.III = false;
}

void PRISE() {
    food.BAD = plat::random(10) > 10 - cfg.TNP;
    food.IMM = plat::random(10) > 10 - cfg.IMP;
    food.DP = 0;
    food.DHH = plat::random(10) > 10 - cfg.DHP;

    // Draw until a free cell comes up. After many misses make sure there is one at all; on a
    // field without a free cell the game ends as when no room is found for a snake.
    const int32_t patience = std::max<int32_t>(4096, 8 * int32_t{arena.HM} * arena.VM);
    int32_t misses = 0;
    for (;;) {
        random_field_cell(food.XPI[1], food.YPI[1]);
        if (cell(food.XPI[1], food.YPI[1]) == FREE) break;
        if (++misses == patience && !field_has_free_cell()) {
            arena.EXT = true;
            arena.TD = true;
            return;
        }
    }
    paint(FOOD_COLOUR, food.XPI[1], food.YPI[1]);
}

void PRISE1() {
    const int16_t XF = food.XPI[1], YF = food.YPI[1];

    // The food follows a snake picked at random; with none alive it keeps its direction.
    if (cfg.RP && std::any_of(arena.LI + 1, arena.LI + 5, [](bool l) { return l; })) {
        int16_t i;
        do i = static_cast<int16_t>(plat::random(4) + 1);
        while (!arena.LI[i]);
        food.DP = arena.DI[i];
    }

    const Step s = step_of(food.DP);
    const int16_t tx = static_cast<int16_t>(XF + s.dx), ty = static_cast<int16_t>(YF + s.dy);
    if (food.DP != 0 && tx >= 0 && tx <= arena.HM - 1 && ty >= 0 && ty <= arena.VM - 1 &&
        cell(tx, ty) == FREE) {
        // Food that moves out from under a snake leaves the snake's cell as it is.
        if (cell(XF, YF) == FREE) paint(0, XF, YF);
        food.XPI[1] = tx;
        food.YPI[1] = ty;
        paint(FOOD_COLOUR, tx, ty);
    }

    if (food.WW && food.ND == 0) {
        food.ND = 6;
        for (int k = 1; k <= 3; ++k) {
            if (food.WX[k] == -1 || !on_grid(food.WX[k], food.WY[k])) continue;
            arena.MAP[food.WX[k]][food.WY[k]] = FREE;
            paint(0, food.WX[k], food.WY[k]);
        }

        // The three cells across the food's track, right behind it.
        const int16_t x = food.XPI[1], y = food.YPI[1];
        int k = 0;
        auto SUB2 = [&](int16_t O, int16_t P) {
            const int32_t cx = x + O, cy = y + P;
            if (cell(cx, cy) == FREE) {
                food.WX[k] = static_cast<int16_t>(cx);
                food.WY[k] = static_cast<int16_t>(cy);
            } else {
                food.WX[k] = -1;
                food.WY[k] = -1;
            }
        };
        auto SUBPRC = [&](int16_t A, int16_t B, int16_t C) {
            for (k = 1; k <= 3; ++k) {
                if (C == 0) SUB2(static_cast<int16_t>(A + k - 1), B);
                else SUB2(A, static_cast<int16_t>(B + k - 1));
            }
        };
        switch (food.DP) {
        case DIR_RIGHT: SUBPRC(-1, -1, 1); break;
        case DIR_DOWN: SUBPRC(-1, -1, 0); break;
        case DIR_LEFT: SUBPRC(1, -1, 1); break;
        case DIR_UP: SUBPRC(-1, 1, 0); break;
        default: break;
        }

        for (int j = 1; j <= 3; ++j) {
            if (food.WX[j] >= 0 && food.WX[j] <= arena.HM - 1 && food.WY[j] >= 0 &&
                food.WY[j] <= arena.VM - 1 && cell(food.WX[j], food.WY[j]) == FREE) {
                arena.MAP[food.WX[j]][food.WY[j]] = WALLCODE;
                paint(FOOD_WALL_COLOUR, food.WX[j], food.WY[j]);
            }
        }
    }
    food.WW = false;
    if (food.ND > 0) --food.ND;
}

void WALL(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
    // Cells beyond the grid are left out, whatever the caller asks for.
    auto lay = [](int32_t x, int32_t y) {
        if (!on_grid(x, y)) return;
        arena.MAP[x][y] = WALLCODE;
        SQUARE(static_cast<int16_t>(x), static_cast<int16_t>(y));
    };
    fill_color(WALL_COLOUR);
    if (X1 == X2) {
        for (int32_t y = min16(Y1, Y2); y <= max16(Y1, Y2); ++y) lay(X1, y);
    } else {
        for (int32_t x = min16(X1, X2); x <= max16(X1, X2); ++x) lay(x, Y1);
    }
    fill_color(5);
}

void WALLS() {
    plat::TextIn f;
    f.open(strs.STR_A[MSG_WALLS_FILE]);
    const int32_t MHM = f.read_int();
    f.skip_line();
    const int32_t MVM = f.read_int();
    f.skip_line();
    // File row i, column j lies on the arena's cell (j, i), in coiltxt on (j + 1, i + 1).
    const int32_t shift = text_build ? 1 : 0;
    fill_color(WALL_COLOUR);
    // Past the end of the file every value reads as 0 and lays nothing, so reading stops there.
    for (int32_t i = 0; i < MVM && !f.eof(); ++i) {
        for (int32_t j = 0; j < MHM && !f.eof(); ++j) {
            const int32_t v = f.read_int();
            const int32_t x = j + shift, y = i + shift;
            if (v == 1 && x <= arena.HM - 1 && y <= arena.VM - 1 && on_grid(x, y)) {
                arena.MAP[x][y] = WALLCODE;
                SQUARE(static_cast<int16_t>(x), static_cast<int16_t>(y));
            }
        }
        f.skip_line();
    }
    f.close();
}

void lay_level(const CO& level) {
    std::memcpy(arena.MAP, level, sizeof arena.MAP);
    fill_color(WALL_COLOUR);
    for (int16_t x = 0; x < arena.HM && x < MAPW_TXT; ++x)
        for (int16_t y = 0; y < arena.VM && y < MAPH_TXT; ++y)
            if (on_grid(x, y) && arena.MAP[x][y] == WALLCODE) SQUARE(x, y);
}

void GENERATE_MAP() {
    const int32_t A = (int32_t{arena.HM} - 2) * (arena.VM - 2);
    if (A <= 0) return;
    int32_t n = 0;
    // n / A < FLP_I / 1000, in whole numbers.
    while (n * 1000 < int32_t{cfg.FLP_I} * A) {
        int16_t WL = static_cast<int16_t>(plat::random(6) + 1);
        const bool horizontal = plat::random(2) == 1;
        // On a narrow arena the reach is cut so that the segment still fits the field.
        const int16_t span = horizontal ? arena.HM : arena.VM;
        WL = std::min<int16_t>(WL, static_cast<int16_t>((span - 1) / 2));
        const int16_t C = static_cast<int16_t>(WL + plat::random(span - 2 * WL));
        const int16_t L =
            static_cast<int16_t>(plat::random((horizontal ? arena.VM : arena.HM) - 2) + 1);
        const int16_t a = static_cast<int16_t>(plat::random(WL));
        const int16_t b = static_cast<int16_t>(plat::random(WL));
        if (horizontal) WALL(static_cast<int16_t>(C + a), L, static_cast<int16_t>(C - b), L);
        else WALL(L, static_cast<int16_t>(C + a), L, static_cast<int16_t>(C - b));
        n += a + b + 1;
    }
}

void TURN1(int16_t N) {
    int16_t* const px = arena.PIX[N];
    int16_t* const py = arena.PIY[N];
    for (int j = 1; j <= arena.NV[N] / 2; ++j) {
        std::swap(px[j], px[arena.NV[N] - j + 1]);
        std::swap(py[j], py[arena.NV[N] - j + 1]);
    }
    if (arena.NI[N] > 1) {
        // Away from the new second segment; across a wrapped border this points the wrong way.
        if (py[1] == py[2]) {
            if (px[1] < px[2]) arena.DI[N] = DIR_LEFT;
            else if (px[1] > px[2]) arena.DI[N] = DIR_RIGHT;
        } else if (py[1] > py[2]) {
            arena.DI[N] = DIR_DOWN;
        } else {
            arena.DI[N] = DIR_UP;
        }
    } else {
        arena.DI[N] = opposite(arena.DI[N]);
    }
}

void TURNOVER(int16_t N) {
    for (int16_t i = 1; i <= 4; ++i)
        if (arena.LI[i] && i != N) TURN1(i);
}

void reset_arena() {
    arena = ArenaState{};
    food = FoodState{};
}
