#pragma once
// The settings file (name STR_A[MSG_SETTINGS_FILE]): 23 lines read by INIT and written by SCH.
#include <cstdint>
#include <string>

// The settings in force, as the settings file holds them.
struct Config {
    uint16_t NCYCLES = 0;  // ticks per second
    int32_t FDEL = 0;      // milliseconds of delay after each tick
    int16_t NUMP = 0;      // snakes in a game
    int16_t NOFBTS = 0;    // computer players: players 1..NOFBTS
    int16_t FLP_I = 0;     // density of generated walls, per mille
    int16_t ES = 0;        // cell size in pixels
    std::string KE[5];     // key strings of players 1..4: up, left, right, down
    bool HL = false;       // bright heads
    bool HS = false;       // stored only
    bool RP = false;       // food follows the snakes
    int16_t TNP = 0;       // chance of the reversal food, in tenths
    int16_t IMP = 0;       // chance of the immunity food
    int16_t IMMC = 0;      // ticks of immunity
    bool TWALLS = false;   // open border
    int16_t RESCODE = 0;   // 1 = 640x480, 2 = 800x600, 3 = 1024x768, 4 = 1280x1024
    bool KBUF = false;     // unselected keys stay queued
    bool KMODE = false;    // kill mode
    int16_t DHHC = 0;      // ticks of double head
    int16_t DHP = 0;       // chance of the double-head food
    bool RC = false;       // relative control
    uint8_t LMIN = 0;      // length at which a snake dies, set by INIT
};
extern Config cfg;

// The screen of a resolution code (RESCODE), in pixels; any code but 2..4 is 640 x 480.
struct ScreenSize {
    int16_t w, h;
};
constexpr ScreenSize screen_size(int16_t code) {
    switch (code) {
    case 2: return {800, 600};
    case 3: return {1024, 768};
    case 4: return {1280, 1024};
    default: return {640, 480};
    }
}

void INIT();
void SCH();

void reset_settings();
