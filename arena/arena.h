#pragma once
// The arena: the grid of cells, the snakes' bodies and per-player state, the food, and the rules
// that change them. Per-player arrays have five entries and use 1..4.
#include <cstdint>

// Which program is running: true in coiltxt, whose arena uses the text screen's 1-based cells.
extern bool text_build;

// Grid capacity: 80 x 60 cells in coilgfx, 81 x 61 in coiltxt (column 0 and row 0 unused).
constexpr int MAPW_GFX = 80, MAPH_GFX = 60;
constexpr int MAPW_TXT = 81, MAPH_TXT = 61;
typedef uint8_t CO[MAPW_TXT][MAPH_TXT];  // [x][y]: 0 free, 1..4 snake, 5 wall
constexpr int MAXSEG = 512;
typedef int16_t MAS[5][MAXSEG + 1];  // [player][segment 1..512], segment 1 is the head
// A snake never holds more segments than this, so a move never writes past entry 512.
constexpr int16_t MAXLEN = 510;

// Direction codes: of a snake's heading (DI), of the food's (DP, 0: still), of a heading asked
// for under relative control (DLOG). Turning right adds one, round from up to right.
constexpr int16_t DIR_RIGHT = 1, DIR_DOWN = 2, DIR_LEFT = 3, DIR_UP = 4;
// The way back from direction d.
constexpr int16_t opposite(int16_t d) {
    return static_cast<int16_t>(d + 2 > DIR_UP ? d - 2 : d + 2);
}

// The step of one cell in direction d; no step for any other d.
struct Step {
    int8_t dx, dy;
};
constexpr Step step_of(int d) {
    // By direction code: none, right, down, left, up.
    constexpr Step STEPS[5] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    return d >= DIR_RIGHT && d <= DIR_UP ? STEPS[d] : STEPS[0];
}

// The smaller and the larger of two values, in the rules (`WALL`) and in the bots.
constexpr int16_t min16(int16_t A, int16_t B) { return A < B ? A : B; }
constexpr int16_t max16(int16_t A, int16_t B) { return A > B ? A : B; }

// Body colours of players 1..4.
constexpr int16_t CI[5] = {0, 5, 2, 4, 6};

// (x, y) lies in the grid of the running program. The rules read a cell beyond it as wall and
// never write there, whatever the arena size.
bool on_grid(int32_t x, int32_t y);

// The arena's state: the grid, the snakes (arrays by player, 1..4) and the end of the game.
struct ArenaState {
    CO MAP{};              // the grid
    MAS PIX{}, PIY{};      // cells of every snake's segments, head first
    int16_t HM = 0;        // arena columns in use
    int16_t VM = 0;        // arena rows in use
    int16_t NI[5]{};       // nominal length
    int16_t NV[5]{};       // stored segments
    int16_t DI[5]{};       // direction (DIR_RIGHT .. DIR_UP)
    bool LI[5]{};          // alive
    bool PRII[5]{};        // head reached the food last tick
    bool MOVED[5]{};       // moved in this tick
    bool IMI[5]{};         // immune
    int16_t IMC[5]{};      // immunity ticks left
    bool DHEAD[5]{};       // may reverse itself
    int16_t DHC[5]{};      // double-head ticks left
    int16_t FRAGI[5]{};    // frags in this game
    int16_t DEATHI[5]{};   // deaths in this game
    uint8_t COUNTER[5]{};  // ticks before a dead human may re-enter
    int16_t HCI[5]{};      // head colours
    int16_t DLOG[5]{};     // heading last asked for under relative control
    bool TD = false;       // no room was found for a snake
    bool EXT = false;      // end the game after this pass
};
extern ArenaState arena;

// The food and the food wall.
struct FoodState {
    int16_t XPI[3]{}, YPI[3]{};  // element 1 is the food's cell
    bool BAD = false;            // effect: the other snakes are reversed
    bool IMM = false;            // effect: immunity
    bool DHH = false;            // effect: double head
    int16_t DP = 0;              // direction the food moves in, 0 = still
    bool WW = false;             // a food wall was asked for
    int16_t ND = 0;              // ticks until the next food wall
    int16_t WX[5]{}, WY[5]{};    // cells 1..3 of the food wall, -1 = none
};
extern FoodState food;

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

// Program-start values for the arena and the food; text_build stays as the program set it.
void reset_arena();
