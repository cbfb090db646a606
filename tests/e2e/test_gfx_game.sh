#!/bin/bash
# A two-human game of coilgfx under a virtual X server, driven by keys as players press them:
# 1 starts the game paused, a key resumes it and both snakes move, Esc ends it, Enter returns to
# the main menu, 9 quits; the settings file then holds the delay calibrated during the game.
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"

x_game "$GAME"

# Two humans, no computer players, no random walls, 10 ticks a second with a delay far off.
sed -i -e '1s/.*/10\r/' -e '2s/.*/60\r/' -e '3s/.*/2\r/' -e '4s/.*/0\r/' -e '5s/.*/0\r/' coil.cfg

x_coilgfx
x_key 1
# The game starts paused with both snakes drawn (bodies magenta and green).
x_poll "$X_TIMEOUT" eval '[ -n "$(x_where_now "#AA00AA")" ] && [ -n "$(x_where_now "#00AA00")" ]' ||
    x_fail "the snakes were not drawn"
p1=$(x_where_now '#AA00AA')
p2=$(x_where_now '#00AA00')
x_shot paused.png
# Player 1 presses its right key: the game resumes and both snakes move.
x_key d
x_poll "$X_TIMEOUT" x_moved '#AA00AA' "$p1" || x_fail "snake 1 did not move"
x_poll "$X_TIMEOUT" x_moved '#00AA00' "$p2" || x_fail "snake 2 did not move"
x_shot running.png
# Let the delay calibrate over a few whole seconds, then end the game.
x_poll 10 eval '[ $(( $(date +%s) - ${start:=$(date +%s)} )) -ge 4 ]'
x_end_game
fdel=$(sed -n 2p coil.cfg | tr -d '\r')
[ "$fdel" -ge 90 ] && [ "$fdel" -le 110 ] || x_fail "calibrated delay $fdel, not about 100"
echo "PASS (calibrated delay $fdel ms)"
