#!/bin/bash
# coilgfx as a player meets it, under a virtual X server: the main menu appears; 2, 3, Enter asks
# for three snakes; 9 quits and the settings file then holds 3 snakes. Closing the window also
# writes the settings.
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"

x_game "$GAME"

# The prompt ">" of the command line (text column 1, line 46) has a white pixel at (9, 460),
# the "M" of the first menu line one at (8, 10).
start_menu() {
    ./coilgfx 2>"$WORK/stderr" &
    PID=$!
    x_wait_window coilgfx >/dev/null
    x_focus
    x_wait_pixel 9 460 '#FFFFFF'
    x_wait_pixel 8 10 '#FFFFFF'
}

start_menu
x_shot "$WORK/menu.png"
x_key 2
x_type 3
x_key Return
x_key 9
x_wait_exit "$PID"
[ "$X_STATUS" -eq 0 ] || x_fail "coilgfx ended with $X_STATUS: $(cat "$WORK/stderr")"
[ "$(sed -n 3p coil.cfg | tr -d '\r')" = 3 ] || x_fail "settings hold $(sed -n 3p coil.cfg) snakes"

# Closing the window ends the program as 9 does: the settings are written (a short settings file
# comes back whole).
head -n 10 coil.cfg >short.cfg && mv short.cfg coil.cfg
start_menu
x_close
x_wait_exit "$PID"
[ "$X_STATUS" -eq 0 ] || x_fail "coilgfx ended with $X_STATUS after the window was closed"
[ "$(wc -l <coil.cfg)" -eq 23 ] || x_fail "closing the window did not write the settings"
echo "PASS"
