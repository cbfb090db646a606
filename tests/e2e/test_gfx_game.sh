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

# Where the pixels of one colour lie on the screen ("WxH+X+Y"), or nothing when there are none.
where() {
    x_shot "$WORK/now.png"
    convert "$WORK/now.png" -fill black +opaque "$1" -format '%@' info: 2>/dev/null
}
moved() { [ "$(where "$1")" != "$2" ]; }

./coilgfx 2>stderr &
PID=$!
x_wait_window coilgfx >/dev/null
x_focus
x_wait_pixel 9 460 '#FFFFFF'
x_key 1
# The game starts paused with both snakes drawn (bodies magenta and green).
x_poll "$X_TIMEOUT" eval '[ -n "$(where "#AA00AA")" ] && [ -n "$(where "#00AA00")" ]' ||
    x_fail "the snakes were not drawn"
p1=$(where '#AA00AA')
p2=$(where '#00AA00')
x_shot paused.png
# Player 1 presses its right key: the game resumes and both snakes move.
x_key d
x_poll "$X_TIMEOUT" moved '#AA00AA' "$p1" || x_fail "snake 1 did not move"
x_poll "$X_TIMEOUT" moved '#00AA00' "$p2" || x_fail "snake 2 did not move"
x_shot running.png
# Let the delay calibrate over a few whole seconds, then end the game.
x_poll 10 eval '[ $(( $(date +%s) - ${start:=$(date +%s)} )) -ge 4 ]'
# Keys pressed together are all read by one pass: wait for each screen before the next key.
# The end screen shows the prompt ">" where the game had its bottom wall; the main menu's first
# line starts with an "M", lit at (8, 10), where the end screen's "1" is not.
x_key Escape
x_wait_pixel 9 460 '#FFFFFF'
x_key Return
x_wait_pixel 8 10 '#FFFFFF'
x_key 9
x_wait_exit "$PID"
[ "$X_STATUS" -eq 0 ] || x_fail "coilgfx ended with $X_STATUS: $(cat stderr)"
fdel=$(sed -n 2p coil.cfg | tr -d '\r')
[ "$fdel" -ge 90 ] && [ "$fdel" -le 110 ] || x_fail "calibrated delay $fdel, not about 100"
echo "PASS (calibrated delay $fdel ms)"
