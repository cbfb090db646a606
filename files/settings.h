#pragma once
// The settings file (name STR_A[1]): 23 lines read by INIT and written by SCH.
#include <cstdint>
#include <string>

extern uint16_t NCYCLES;   // ticks per second
extern int32_t FDEL;       // milliseconds of delay after each tick
extern int16_t NUMP;       // snakes in a game
extern int16_t NOFBTS;     // computer players: players 1..NOFBTS
extern int16_t FLP_I;      // density of generated walls, per mille
extern int16_t ES;         // cell size in pixels
extern std::string KE[5];  // key strings of players 1..4: up, left, right, down
extern bool HL;            // bright heads
extern bool HS;            // stored only
extern bool RP;            // food follows the snakes
extern int16_t TNP;        // chance of the reversal food, in tenths
extern int16_t IMP;        // chance of the immunity food
extern int16_t IMMC;       // ticks of immunity
extern bool TWALLS;        // open border
extern int16_t RESCODE;    // 1 = 640x480, 2 = 800x600, 3 = 1024x768, 4 = 1280x1024
extern bool KBUF;          // unselected keys stay queued
extern bool KMODE;         // kill mode
extern int16_t DHHC;       // ticks of double head
extern int16_t DHP;        // chance of the double-head food
extern bool RC;            // relative control

void INIT();
void SCH();

void reset_settings();
