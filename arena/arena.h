#pragma once
// The arena: the grid of cells, the snakes' bodies and per-player state, the food, and the rules
// that change them. Per-player arrays have five entries and use 1..4.
#include <cstdint>

// Which program is running: true in coiltxt, whose arena uses the text screen's 1-based cells.
extern bool TEXTBUILD;

// Grid capacity: 80 x 60 cells in coilgfx, 81 x 61 in coiltxt (column 0 and row 0 unused).
constexpr int MAPW_GFX = 80, MAPH_GFX = 60;
constexpr int MAPW_TXT = 81, MAPH_TXT = 61;
typedef uint8_t CO[MAPW_TXT][MAPH_TXT];  // [x][y]: 0 free, 1..4 snake, 5 wall
constexpr int MAXSEG = 512;
typedef int16_t MAS[5][MAXSEG + 1];      // [player][segment 1..512], segment 1 is the head
// A snake never holds more segments than this, so a move never writes past entry 512.
constexpr int16_t MAXLEN = 510;

extern CO MAP;
extern MAS PIX, PIY;
extern int16_t HM, VM;  // arena columns and rows in use

// (x, y) lies in the grid of the running program. The rules read a cell beyond it as wall and
// never write there, whatever the arena size.
bool on_grid(int32_t x, int32_t y);

extern int16_t NI[5];      // nominal length
extern int16_t NV[5];      // stored segments
extern int16_t DI[5];      // direction: 1 right, 2 down, 3 left, 4 up
extern bool LI[5];         // alive
extern bool PRII[5];       // head reached the food last tick
extern bool MOVED[5];      // moved in this tick
extern bool IMI[5];        // immune
extern int16_t IMC[5];     // immunity ticks left
extern bool DHEAD[5];      // may reverse itself
extern int16_t DHC[5];     // double-head ticks left
extern int16_t FRAGI[5];   // frags in this game
extern int16_t DEATHI[5];  // deaths in this game
extern uint8_t COUNTER[5]; // ticks before a dead human may re-enter
extern const int16_t CI[5];// body colours
extern int16_t HCI[5];     // head colours
extern int16_t DLOG[5];    // heading last asked for under relative control
extern uint8_t LMIN;       // length at which a snake dies

// The food.
extern int16_t XPI[3], YPI[3];  // element 1 is the food's cell
extern bool BAD, IMM, DHH;      // effects: reverse the others, immunity, double head
extern int16_t DP;              // direction the food moves in, 0 = still
extern bool WW;                 // a food wall was asked for
extern int16_t ND;              // ticks until the next food wall
extern int16_t WX[5], WY[5];    // cells 1..3 of the food wall, -1 = none

extern bool TD;   // no room was found for a snake
extern bool EXT;  // end the game after this pass

void PLACESNK(int16_t NP);
void DELSNK(int16_t NP);
void ADDON(int16_t& X1, int16_t& Y1, int16_t AX, int16_t AY, int16_t D);
void MOV(int16_t NP);
void PRISE();
void PRISE1();
void WALL(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2);
void WALLS();
// Lays a level kept from another game (a recording) as WALLS laid it: the grid becomes level,
// and its wall cells inside the arena are drawn.
void lay_level(const CO& level);
void GENERATE_MAP();
void TURN1(int16_t N);
void TURNOVER(int16_t N);

// Adds to a 16-bit counter that a long game could push past its range; it stops at the limit.
int16_t sat_add(int16_t a, int16_t b);

// Program-start values for everything above except TEXTBUILD, which stays as the program set it.
void reset_arena();
