#!/bin/bash
# coilgfx from the shipped settings (640 x 480, cells of 8 pixels): 8, 4 chooses 1280 x 1024 and
# 1 plays a game on the screen still open, whose cells the game start makes 35 pixels, the size
# 1280 x 1024 takes. The whole arena with its border and the score panel are on the screen. The
# next start at 1280 x 1024 keeps the saved cell size and its arena fills that screen.
set -u
GAME=$1
# Every wait's deadline: long enough for a machine under load (sanitizer builds, other tests),
# and nothing waits longer than it must, since each wait polls.
X_TIMEOUT=${X_TIMEOUT:-60}
. "$(dirname "$0")/lib_x.sh"

x_game "$GAME" 640x480

# Where anything but black lies in the strip of the score panel, the bottom 11 rows
# ("0x0+1+1" when nothing does).
panel() {
    convert "$WORK/now.png" -crop "$1x11+0+$(($2 - 11))" +repage -trim -format '%@' info: \
        2>/dev/null
}
# The walls (dark grey) make the border: their box is the arena's.
walls_at() { x_shot_now; [ "$(x_where '#555555')" = "$1" ]; }

# One game on a screen of W x H whose arena has COLS x ROWS cells of CELL pixels; a screenshot
# is kept as NAME.
play() {
    local w=$1 h=$2 cols=$3 rows=$4 cell=$5 name=$6
    local box="$((cols * cell - 1))x$((rows * cell - 1))+1+1"
    x_poll "$X_TIMEOUT" walls_at "$box" || x_fail "walls at $(x_where '#555555'), not $box"
    [ $((rows * cell)) -le $((h - 11)) ] || x_fail "the arena runs into the score panel"
    local p
    p=$(panel "$w" "$h")
    case $p in "" | 0x0*) x_fail "no score panel" ;; esac
    for c in '#AA00AA' '#00AA00' '#00AAAA'; do
        local at
        at=$(x_where "$c")
        [ -n "$at" ] || x_fail "nothing drawn in $c"
        local x=${at#*+} y=${at##*+} aw=${at%%x*} ah=${at#*x}
        x=${x%+*}
        ah=${ah%%+*}
        [ $((x + aw)) -le $((cols * cell)) ] && [ $((y + ah)) -le $((rows * cell)) ] ||
            x_fail "$c at $at lies outside the arena"
    done
    cp "$WORK/now.png" "${COIL_SHOTS:-$WORK}/$name.png" 2>/dev/null
    echo "$name: arena $((cols * cell)) x $((rows * cell)) pixels on a screen of $w x $h"
    x_key Escape
    x_wait_pixel 9 460 '#FFFFFF'
    x_key Return
}

# Each key once the screen that reads it is shown: the resolution page (the top line of its box
# lit at (100, 264)), then the main menu again (its "M" lit at (8, 10)).
x_coilgfx
x_key 8
x_wait_pixel 100 264 '#FFFFFF'
x_key 4
x_wait_pixel 8 10 '#FFFFFF'
x_key 1
play 640 480 18 13 35 resolution_changed
x_quit
line() { sed -n "$1p" coil.cfg | tr -d '\r'; }
[ "$(line 6)" = 35 ] && [ "$(line 18)" = 4 ] ||
    x_fail "saved cell size $(line 6) at resolution $(line 18), not 35 at 4"

# The next start, on a screen of that size.
x_stop
x_start 1280x1024
trap _x_game_end EXIT
x_coilgfx
x_key 1
play 1280 1024 36 28 35 next_start
x_quit
[ "$(line 6)" = 35 ] || x_fail "the next start changed the cell size to $(line 6)"
echo "PASS"
