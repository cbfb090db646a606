#!/bin/bash
# Shift-Tab in coilgfx is the PC's extended key 0, 15, as in coiltxt: a player whose up key is
# that code (a hand-edited settings file) turns up with Shift-Tab. Tab alone stays code 9.
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"

x_game "$GAME"

# One human player, 2 ticks a second, no walls but the open border, up key code 15.
sed -i -e '1s/.*/2\r/' -e '2s/.*/500\r/' -e '3s/.*/1\r/' -e '4s/.*/0\r/' -e '5s/.*/0\r/' \
    -e '7s/.*/\x0fads\r/' -e '13s/.*/0\r/' -e '17s/.*/1\r/' coil.cfg
printf '0\r\n0\r\n' >walls.txt

# The rows (top and bottom pixel) of snake 1's head (bright magenta) and body (magenta) in the
# arena, the score panel left out.
rows() {
    x_shot "$WORK/now.png"
    local c
    for c in '#FF55FF' '#AA00AA'; do
        convert "$WORK/now.png" -crop 640x469+0+0 +repage -fill black +opaque "$c" \
            -format '%@ ' info: 2>/dev/null | sed 's/^[0-9]*x\([0-9]*\)+[0-9]*+\([0-9]*\)/\2,\1/'
    done
}
drawn() { [ "$(rows | wc -w)" -eq 2 ] && ! rows | grep -q '0x0'; }
# The head has left the body's row: the snake turned.
turned() {
    local r
    r=($(rows))
    [ "${#r[@]}" -eq 2 ] && [ "${r[0]%,*}" != "${r[1]%,*}" ]
}

x_coilgfx
x_key 1
x_poll "$X_TIMEOUT" drawn || x_fail "the snake was not drawn"
x_key shift+Tab
x_poll 5 turned || x_fail "Shift-Tab did not turn the snake up (head and body at $(rows))"
x_end_game
echo "PASS"
