#pragma once
// Computer players (the old module name of this part was bot_new2): one greedy step towards a
// target cell, and the choice of a task by cost.
#include <cstdint>

// The computer players' working state.
struct BotState {
    uint8_t BPI = 0;        // the bot being computed
    int8_t DX = 0, DY = 0;  // step of one direction, set by I2O
    uint8_t IB = 0;         // direction chosen by the last GOTOMAP
    char CB[5]{};           // key each bot presses, 30 for none
    uint8_t T[5][5]{};      // [task][parameter] costs, 255 = impossible
    uint8_t T_NPAR[5]{};    // parameters per task
};
extern BotState bots;

uint8_t POTENTIAL(int16_t XS, int16_t YS, int16_t XE, int16_t YE);
void I2O(uint8_t IND);
void GOTOMAP(int16_t X, int16_t Y);

void BOT_PRECALC();
void CALC_P(uint8_t P_I);
void EXEC_BEST_TASK();
uint8_t T_PERP(uint8_t PI);
double FITNESS(uint8_t IP);
int16_t SIGN(int16_t A);

void reset_bots();
