/*
 * Holds the flow's global objects and chains the rooms' resets together.
 */
#include "game/state.h"

#include "arena/arena.h"
#include "bots/bots.h"
#include "draw/draw.h"
#include "files/settings.h"
#include "files/strings.h"
#include "game/hooks.h"
#include "game/record.h"
#include "platform/keyboard.h"

GameState game;
NetHooks net_hooks;

// Assigning a fresh GameState applies the header's initializers, so a new field needs no line
// here.
void reset_game() { game = GameState{}; }

void reset_all() {
    reset_strings();
    reset_settings();
    reset_arena();
    reset_bots();
    reset_game();
    rec::reset();
    reset_display();
    plat::clear_keys();
    if (net_hooks.reset) net_hooks.reset();
}
