// The arena's state and its rules: placing and removing snakes, movement with growth and
// collisions, the food, the walls, and turning snakes end for end.
#include "arena/arena.h"

#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "files/settings.h"
#include "files/strings.h"
#include "platform/clock.h"
#include "platform/dosfile.h"

bool TEXTBUILD = false;

CO MAP;
MAS PIX, PIY;
int16_t HM, VM;

int16_t NI[5];
int16_t NV[5];
int16_t DI[5];
bool LI[5];
bool PRII[5];
bool MOVED[5];
bool IMI[5];
int16_t IMC[5];
bool DHEAD[5];
int16_t DHC[5];
int16_t FRAGI[5];
int16_t DEATHI[5];
uint8_t COUNTER[5];
const int16_t CI[5] = {0, 5, 2, 4, 6};
int16_t HCI[5];
int16_t DLOG[5];
uint8_t LMIN;

int16_t XPI[3], YPI[3];
bool BAD, IMM, DHH;
int16_t DP;
bool WW;
int16_t ND;
int16_t WX[5], WY[5];

bool TD;
bool EXT;

namespace {

constexpr uint8_t FREE = 0, WALLCODE = 5;
constexpr int16_t FOOD_COLOUR = 3, FOOD_WALL_COLOUR = 7, WALL_COLOUR = 8;

// The code of a cell; a cell outside the grid reads as wall, so nothing ever walks off it.
uint8_t cell(int32_t x, int32_t y) { return on_grid(x, y) ? MAP[x][y] : WALLCODE; }

// A cell of the playing field drawn at random for the food, x first.
void random_field_cell(int16_t& x, int16_t& y) {
    const int16_t base = TEXTBUILD ? 2 : 1;
    x = static_cast<int16_t>(plat::random(HM - 2) + base);
    y = static_cast<int16_t>(plat::random(VM - 2) + base);
}

bool field_has_free_cell() {
    const int32_t lo = TEXTBUILD ? 2 : 1;
    for (int32_t x = lo; x < lo + HM - 2; ++x)
        for (int32_t y = lo; y < lo + VM - 2; ++y)
            if (cell(x, y) == FREE) return true;
    return false;
}

void paint(int16_t colour, int16_t x, int16_t y) {
    FILLCOLOR(colour);
    SQUARE(x, y);
}

// Black, with a black outline in coilgfx.
void erase(int16_t x, int16_t y) {
    DRAWCOLOR(0);
    FILLCOLOR(0);
    SQUARE(x, y);
}

// A cell that a snake leaves. A snake may be placed over the food, which stays where it is, so
// the cell shows the food again when it lies there.
void vacate(int16_t x, int16_t y) {
    if (x != XPI[1] || y != YPI[1]) {
        erase(x, y);
        return;
    }
    const bool immune = III;
    III = false;
    paint(FOOD_COLOUR, x, y);
    III = immune;
}

int16_t grow(int16_t n) { return n < MAXLEN ? static_cast<int16_t>(n + 1) : MAXLEN; }

}  // namespace

bool on_grid(int32_t x, int32_t y) {
    const int32_t w = TEXTBUILD ? MAPW_TXT : MAPW_GFX, h = TEXTBUILD ? MAPH_TXT : MAPH_GFX;
    return x >= 0 && x < w && y >= 0 && y < h;
}

int16_t sat_add(int16_t a, int16_t b) {
    const int32_t s = int32_t{a} + b;
    return static_cast<int16_t>(std::clamp<int32_t>(s, INT16_MIN, INT16_MAX));
}

void PLACESNK(int16_t NP) {
    NI[NP] = 3;
    NV[NP] = 3;
    DI[NP] = 1;
    DLOG[NP] = 1;
    DHEAD[NP] = false;
    DHC[NP] = 0;

    // The new snake needs its three cells and seven free ones ahead of its head.
    const int32_t right_border = TEXTBUILD ? HM : HM - 1;
    int16_t N = 0;
    uint8_t C;
    do {
        if (TEXTBUILD) {
            PIX[NP][3] = static_cast<int16_t>(plat::random(HM - 2) + 2);
            PIY[NP][3] = static_cast<int16_t>(plat::random(VM - 2) + 2);
        } else {
            PIX[NP][3] = static_cast<int16_t>(plat::random(HM - 8) + 1);
            PIY[NP][3] = static_cast<int16_t>(plat::random(VM - 1) + 1);
        }
        C = FREE;
        for (uint8_t I = 0; I <= 9 && C == FREE; ++I) {
            const int32_t x = PIX[NP][3] + I;
            C = x >= right_border ? WALLCODE : cell(x, PIY[NP][3]);
        }
        ++N;
    } while (C != FREE && N <= 100);

    if (C == FREE && N <= 100) {
        const int16_t x3 = PIX[NP][3], y3 = PIY[NP][3];
        PIX[NP][1] = static_cast<int16_t>(x3 + 2);
        PIY[NP][1] = y3;
        PIX[NP][2] = static_cast<int16_t>(x3 + 1);
        PIY[NP][2] = y3;
        for (int i = 1; i <= 3; ++i) {
            MAP[PIX[NP][i]][PIY[NP][i]] = static_cast<uint8_t>(NP);
            paint(CI[NP], PIX[NP][i], PIY[NP][i]);
        }
        if (HL) paint(HCI[NP], PIX[NP][1], PIY[NP][1]);
    } else {
        EXT = true;
        TD = true;
    }
}

void DELSNK(int16_t NP) {
    DRAWCOLOR(0);
    FILLCOLOR(0);
    for (int i = 1; i <= NI[NP]; ++i) {
        const int16_t x = PIX[NP][i], y = PIY[NP][i];
        if (!on_grid(x, y)) continue;
        SQUARE(x, y);
        MAP[x][y] = FREE;
    }
}

void ADDON(int16_t& X1, int16_t& Y1, int16_t AX, int16_t AY, int16_t D) {
    X1 = AX;
    Y1 = AY;
    switch (D) {
        case 1: ++X1; break;
        case 2: ++Y1; break;
        case 3: --X1; break;
        case 4: --Y1; break;
        default: break;
    }
    if (!TWALLS) return;
    // Step past the border ring to the far edge of the playing field.
    if (TEXTBUILD) {
        if (X1 == 1) X1 = static_cast<int16_t>(HM - 1);
        if (X1 == HM) X1 = 2;
        if (Y1 == 1) Y1 = static_cast<int16_t>(VM - 1);
        if (Y1 == VM) Y1 = 2;
    } else {
        if (X1 == 0) X1 = static_cast<int16_t>(HM - 2);
        if (X1 == HM - 1) X1 = 1;
        if (Y1 == 0) Y1 = static_cast<int16_t>(VM - 2);
        if (Y1 == VM - 1) Y1 = 1;
    }
}

void MOV(int16_t NP) {
    int16_t* const px = PIX[NP];
    int16_t* const py = PIY[NP];
    // The code of the cell ahead of the head.
    auto VER = [&]() -> uint8_t {
        int16_t x, y;
        ADDON(x, y, px[1], py[1], DI[NP]);
        return cell(x, y);
    };

    MOVED[NP] = true;
    bool B = false;

    // The food reached in the last tick is eaten now, with the effects it was given.
    if (PRII[NP]) {
        B = true;
        PRII[NP] = false;
        NI[NP] = grow(NI[NP]);
        if (BAD) TURNOVER(NP);
        if (IMM) {
            IMI[NP] = true;
            IMC[NP] = IMMC;
        }
        if (DHH) {
            DHEAD[NP] = true;
            DHC[NP] = DHHC;
        }
    }

    III = IMI[NP];
    if (III && !TEXTBUILD) DRAWCOLOR(15);

    const uint8_t V = VER();
    // In kill mode the snake that is run into grows.
    if (V >= 1 && V <= NUMP && KMODE && V != NP && !IMI[NP]) NI[V] = grow(NI[V]);

    if (V == FREE) {
        for (int i = NV[NP] + 2; i >= 2; --i) {
            px[i] = px[i - 1];
            py[i] = py[i - 1];
        }
        ++NV[NP];
        ADDON(px[1], py[1], px[2], py[2], DI[NP]);
        paint(HCI[NP], px[1], py[1]);
        MAP[px[1]][py[1]] = static_cast<uint8_t>(NP);
        if (NI[NP] > 1) paint(CI[NP], px[2], py[2]);
        DRAWCOLOR(15);
    } else {
        // Held in place: the snake shrinks, and dies when nothing is left.
        if (!IMI[NP]) --NI[NP];
        if (NI[NP] == LMIN) {
            LI[NP] = false;
            DEATHI[NP] = sat_add(DEATHI[NP], 1);
            if (V == WALLCODE)
                FRAGI[NP] = sat_add(FRAGI[NP], -1);
            else
                FRAGI[V] = sat_add(FRAGI[V], 1);
            PDATA();
            COUNTER[NP] = 5;
            DELSNK(NP);
        }
    }

    // The tail leaves its cell unless growth is owed.
    const int T = NI[NP] + 1;
    const bool tail_is_head = px[T] == px[1] && py[T] == py[1];
    if (cell(px[T], py[T]) == NP && !(tail_is_head && NI[NP] > 2) && NI[NP] == NV[NP] - 1) {
        // A double-headed snake shows the head colour at both ends.
        if (DHEAD[NP] && NI[NP] > 0) paint(HCI[NP], px[NI[NP]], py[NI[NP]]);
        --NV[NP];
        vacate(px[T], py[T]);
        MAP[px[T]][py[T]] = FREE;
    }

    // After eating, and in the last immune tick, the whole snake is drawn again.
    if (B || IMC[NP] == 1) {
        if (IMC[NP] == 1) III = false;
        if (III && !TEXTBUILD) DRAWCOLOR(15);
        FILLCOLOR(CI[NP]);
        for (int i = 2; i <= NV[NP]; ++i)
            if (cell(px[i], py[i]) == NP) SQUARE(px[i], py[i]);
        paint(HL ? HCI[NP] : CI[NP], px[1], py[1]);
    }
    III = false;
}

void PRISE() {
    BAD = plat::random(10) > 10 - TNP;
    IMM = plat::random(10) > 10 - IMP;
    DP = 0;
    DHH = plat::random(10) > 10 - DHP;

    // Draw until a free cell comes up. After many misses make sure there is one at all; on a
    // field without a free cell the game ends as when no room is found for a snake.
    const int32_t patience = std::max<int32_t>(4096, 8 * int32_t{HM} * VM);
    int32_t misses = 0;
    for (;;) {
        random_field_cell(XPI[1], YPI[1]);
        if (cell(XPI[1], YPI[1]) == FREE) break;
        if (++misses == patience && !field_has_free_cell()) {
            EXT = true;
            TD = true;
            return;
        }
    }
    paint(FOOD_COLOUR, XPI[1], YPI[1]);
}

void PRISE1() {
    const int16_t XF = XPI[1], YF = YPI[1];

    // The food follows a snake picked at random; with none alive it keeps its direction.
    if (RP && std::any_of(LI + 1, LI + 5, [](bool l) { return l; })) {
        int16_t i;
        do i = static_cast<int16_t>(plat::random(4) + 1);
        while (!LI[i]);
        DP = DI[i];
    }

    int16_t tx = XF, ty = YF;
    switch (DP) {
        case 1: ++tx; break;
        case 2: ++ty; break;
        case 3: --tx; break;
        case 4: --ty; break;
        default: break;
    }
    if (DP != 0 && tx >= 0 && tx <= HM - 1 && ty >= 0 && ty <= VM - 1 && cell(tx, ty) == FREE) {
        // Food that moves out from under a snake leaves the snake's cell as it is.
        if (cell(XF, YF) == FREE) paint(0, XF, YF);
        XPI[1] = tx;
        YPI[1] = ty;
        paint(FOOD_COLOUR, tx, ty);
    }

    if (WW && ND == 0) {
        ND = 6;
        for (int k = 1; k <= 3; ++k) {
            if (WX[k] == -1 || !on_grid(WX[k], WY[k])) continue;
            MAP[WX[k]][WY[k]] = FREE;
            paint(0, WX[k], WY[k]);
        }

        // The three cells across the food's track, right behind it.
        const int16_t x = XPI[1], y = YPI[1];
        int k = 0;
        auto SUB2 = [&](int16_t O, int16_t P) {
            const int32_t cx = x + O, cy = y + P;
            if (cell(cx, cy) == FREE) {
                WX[k] = static_cast<int16_t>(cx);
                WY[k] = static_cast<int16_t>(cy);
            } else {
                WX[k] = -1;
                WY[k] = -1;
            }
        };
        auto SUBPRC = [&](int16_t A, int16_t B, int16_t C) {
            for (k = 1; k <= 3; ++k) {
                if (C == 0)
                    SUB2(static_cast<int16_t>(A + k - 1), B);
                else
                    SUB2(A, static_cast<int16_t>(B + k - 1));
            }
        };
        switch (DP) {
            case 1: SUBPRC(-1, -1, 1); break;
            case 2: SUBPRC(-1, -1, 0); break;
            case 3: SUBPRC(1, -1, 1); break;
            case 4: SUBPRC(-1, 1, 0); break;
            default: break;
        }

        for (int j = 1; j <= 3; ++j) {
            if (WX[j] >= 0 && WX[j] <= HM - 1 && WY[j] >= 0 && WY[j] <= VM - 1 &&
                cell(WX[j], WY[j]) == FREE) {
                MAP[WX[j]][WY[j]] = WALLCODE;
                paint(FOOD_WALL_COLOUR, WX[j], WY[j]);
            }
        }
    }
    WW = false;
    if (ND > 0) --ND;
}

void WALL(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2) {
    auto MIN = [](int16_t A, int16_t B) { return A < B ? A : B; };
    auto MAX = [](int16_t A, int16_t B) { return A > B ? A : B; };
    // Cells beyond the grid are left out, whatever the caller asks for.
    auto lay = [](int32_t x, int32_t y) {
        if (!on_grid(x, y)) return;
        MAP[x][y] = WALLCODE;
        SQUARE(static_cast<int16_t>(x), static_cast<int16_t>(y));
    };
    FILLCOLOR(WALL_COLOUR);
    if (X1 == X2) {
        for (int32_t y = MIN(Y1, Y2); y <= MAX(Y1, Y2); ++y) lay(X1, y);
    } else {
        for (int32_t x = MIN(X1, X2); x <= MAX(X1, X2); ++x) lay(x, Y1);
    }
    FILLCOLOR(5);
}

void WALLS() {
    plat::TextIn f;
    f.open(STR_A[2]);
    const int32_t MHM = f.read_int();
    f.skip_line();
    const int32_t MVM = f.read_int();
    f.skip_line();
    // File row i, column j lies on the arena's cell (j, i), in coiltxt on (j + 1, i + 1).
    const int32_t shift = TEXTBUILD ? 1 : 0;
    FILLCOLOR(WALL_COLOUR);
    // Past the end of the file every value reads as 0 and lays nothing, so reading stops there.
    for (int32_t i = 0; i < MVM && !f.eof(); ++i) {
        for (int32_t j = 0; j < MHM && !f.eof(); ++j) {
            const int32_t v = f.read_int();
            const int32_t x = j + shift, y = i + shift;
            if (v == 1 && x <= HM - 1 && y <= VM - 1 && on_grid(x, y)) {
                MAP[x][y] = WALLCODE;
                SQUARE(static_cast<int16_t>(x), static_cast<int16_t>(y));
            }
        }
        f.skip_line();
    }
    f.close();
}

void lay_level(const CO& level) {
    std::memcpy(MAP, level, sizeof MAP);
    FILLCOLOR(WALL_COLOUR);
    for (int16_t x = 0; x < HM && x < MAPW_TXT; ++x)
        for (int16_t y = 0; y < VM && y < MAPH_TXT; ++y)
            if (on_grid(x, y) && MAP[x][y] == WALLCODE) SQUARE(x, y);
}

void GENERATE_MAP() {
    const int32_t A = (int32_t{HM} - 2) * (VM - 2);
    if (A <= 0) return;
    int32_t n = 0;
    // n / A < FLP_I / 1000, in whole numbers.
    while (n * 1000 < int32_t{FLP_I} * A) {
        int16_t WL = static_cast<int16_t>(plat::random(6) + 1);
        const bool horizontal = plat::random(2) == 1;
        // On a narrow arena the reach is cut so that the segment still fits the field.
        const int16_t span = horizontal ? HM : VM;
        WL = std::min<int16_t>(WL, static_cast<int16_t>((span - 1) / 2));
        const int16_t C = static_cast<int16_t>(WL + plat::random(span - 2 * WL));
        const int16_t L = static_cast<int16_t>(plat::random((horizontal ? VM : HM) - 2) + 1);
        const int16_t a = static_cast<int16_t>(plat::random(WL));
        const int16_t b = static_cast<int16_t>(plat::random(WL));
        if (horizontal)
            WALL(static_cast<int16_t>(C + a), L, static_cast<int16_t>(C - b), L);
        else
            WALL(L, static_cast<int16_t>(C + a), L, static_cast<int16_t>(C - b));
        n += a + b + 1;
    }
}

void TURN1(int16_t N) {
    int16_t* const px = PIX[N];
    int16_t* const py = PIY[N];
    for (int j = 1; j <= NV[N] / 2; ++j) {
        std::swap(px[j], px[NV[N] - j + 1]);
        std::swap(py[j], py[NV[N] - j + 1]);
    }
    if (NI[N] > 1) {
        // Away from the new second segment; across a wrapped border this points the wrong way.
        if (py[1] == py[2]) {
            if (px[1] < px[2]) DI[N] = 3;
            else if (px[1] > px[2]) DI[N] = 1;
        } else if (py[1] > py[2]) {
            DI[N] = 2;
        } else {
            DI[N] = 4;
        }
    } else {
        DI[N] = static_cast<int16_t>(DI[N] + 2 > 4 ? DI[N] - 2 : DI[N] + 2);
    }
}

void TURNOVER(int16_t N) {
    for (int16_t i = 1; i <= 4; ++i)
        if (LI[i] && i != N) TURN1(i);
}

void reset_arena() {
    std::memset(MAP, 0, sizeof MAP);
    std::memset(PIX, 0, sizeof PIX);
    std::memset(PIY, 0, sizeof PIY);
    HM = VM = 0;
    for (int p = 0; p < 5; ++p) {
        NI[p] = NV[p] = DI[p] = 0;
        LI[p] = PRII[p] = MOVED[p] = IMI[p] = DHEAD[p] = false;
        IMC[p] = DHC[p] = FRAGI[p] = DEATHI[p] = HCI[p] = DLOG[p] = 0;
        COUNTER[p] = 0;
        WX[p] = WY[p] = 0;
    }
    LMIN = 0;
    XPI[0] = XPI[1] = XPI[2] = YPI[0] = YPI[1] = YPI[2] = 0;
    BAD = IMM = DHH = false;
    DP = 0;
    WW = false;
    ND = 0;
    TD = EXT = false;
}
