#!/bin/bash
# A game of two human players under a virtual X server in which only game controllers steer:
# the real game on the real window back end with two virtual controllers (pad_game.cpp says
# what they do). The keyboard only chooses the menu items, as a player would. While the game
# is paused the heads must be on the screen where the game says they are.
#   game_test.sh GAME_FOLDER PAD_GAME_PROGRAM
set -u
GAME=$1
PROGRAM=$2
. "$(dirname "$0")/../e2e/lib_x.sh"

x_game "$GAME"
# Two humans, no computer players, no walls but the border, and no food that turns snakes round
# or lets them reverse: only the controllers change a snake's way, and nothing is in it.
sed -i -e '3s/.*/2\r/' -e '4s/.*/0\r/' -e '5s/.*/0\r/' -e '14s/.*/0\r/' -e '15s/.*/0\r/' \
    -e '22s/.*/0\r/' coil.cfg
sed -i '3,$s/1/0/g' walls.txt

"$PROGRAM" >out 2>stderr &
PID=$!
said() { grep -q -- "$1" out || grep -q '^FAIL' out; }
check() {
    grep -q '^FAIL' out && x_fail "the program said: $(cat out) $(cat stderr)"
    grep -q -- "$1" out || x_fail "no \"$1\" after $X_TIMEOUT s; the program said: $(cat out)"
}

x_wait_window coilgfx >/dev/null
x_focus
x_wait_pixel 9 460 '#FFFFFF'
x_key 1
x_poll "$X_TIMEOUT" said '^heads'
check '^heads'
read -r _ x1 y1 c1 x2 y2 c2 < <(grep '^heads' out)
heads_shown() { [ "$(x_pixel "$x1" "$y1")" = "$c1" ] && [ "$(x_pixel "$x2" "$y2")" = "$c2" ]; }
x_poll "$X_TIMEOUT" heads_shown ||
    x_fail "heads not shown at ($x1, $y1) $c1 and ($x2, $y2) $c2: $(x_pixel "$x1" "$y1")" \
        "$(x_pixel "$x2" "$y2")"
x_shot paused.png
touch shot-taken
x_poll "$X_TIMEOUT" said 'controllers unplugged'
check 'controllers unplugged'
# The main menu's first line starts with an "M", lit at (8, 10).
x_wait_pixel 8 10 '#FFFFFF'
x_key 9
x_wait_exit "$PID"
[ "$X_STATUS" -eq 0 ] || x_fail "the game ended with $X_STATUS: $(cat out) $(cat stderr)"
[ "$(grep -c ' sends snake ' out)" -eq 8 ] || x_fail "not all turns were made: $(cat out)"
cat out
echo "PASS"
