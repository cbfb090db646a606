#pragma once
// Start-up, the main menu and the window's close.
#include <cstdint>

// Start-up up to the main menu; false when the program is to end (damaged files).
bool startup();
void main_menu();
void speed_change(int16_t v);
// The player closed the window (or the terminal went away): a game under way is saved to
// last.rec as one ended by Esc, then quit as from the main menu, settings written unless
// start-up is still checking the data files. A hangup signal of the terminal saves the game
// but not the settings.
void close_requested(bool hangup);
