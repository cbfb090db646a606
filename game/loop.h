#pragma once
// The game loop: set-up, tick, delay calibration, end screen.
#include <cstdint>

// The arena size for the next game, from the screen and the cell size.
void arena_size();
// A delay worked out in floating point, rounded to the nearest whole number (halves to even)
// and held within what FDEL can store: a hand-edited settings file may hold any delay.
int32_t round_delay(double d);

// One game from the main menu's key '1': play, the recording saved, the end screen.
void run_game();
// The set-up and the passes of the loop until the game ends.
void play();
void game_setup();
void tick();
void CORRECT_DELAY();
void end_screen();
