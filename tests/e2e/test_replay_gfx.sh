#!/bin/bash
# A game played in coilgfx under a virtual X server is saved to last.rec and replayed by
# `coilgfx --replay last.rec` to the same end screen, pixel for pixel, without writing any
# file; damaged, cut, foreign and missing recordings are refused with a message and a non-zero
# status.
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"
. "$(dirname "$0")/lib_replay.sh"

x_game "$GAME"
# One computer player and one human (keys w a s d) at 40 ticks a second.
sed -i -e '1s/.*/40\r/' -e '2s/.*/25\r/' coil.cfg

x_coilgfx
x_key 1
x_poll "$X_TIMEOUT" eval '[ -n "$(x_where_now "#00AA00")" ]' ||
    x_fail "the human's snake was not drawn"
p2=$(x_where_now '#00AA00')
x_key d
x_poll "$X_TIMEOUT" x_moved '#00AA00' "$p2" || x_fail "the game did not run"
# The human may run into something on the way (the game is random), so it is enough that the
# game goes on: the screen changes after each key.
screen_sum() { import -display "$DISPLAY" -window root -depth 8 rgb:- | md5sum; }
changed() { [ "$(screen_sum)" != "$1" ]; }
for k in s a w d slash; do
    before_key=$(screen_sum)
    x_key "$k"
    x_poll "$X_TIMEOUT" changed "$before_key" || x_fail "the game stopped after $k"
done
x_key Escape
x_wait_pixel 9 460 '#FFFFFF'
x_shot played.png
x_key Return
x_quit
[ -s last.rec ] || x_fail "no last.rec after the game"
rm -f stderr now.png

before=$(folder_state "$WORK")
./coilgfx --replay last.rec 2>"$X_DIR/stderr" &
PID=$!
x_wait_window coilgfx >/dev/null
x_focus
x_poll 60 _x_pixel_is 9 460 '#FFFFFF' || x_fail "the replay did not reach its end screen"
x_shot "$X_DIR/replayed.png"
diff=$(compare -metric AE played.png "$X_DIR/replayed.png" null: 2>&1)
[ "$diff" = 0 ] || x_fail "the replay's end screen differs in $diff pixels"
x_key Return
x_wait_exit "$PID"
[ "$X_STATUS" -eq 0 ] || x_fail "the replay ended with $X_STATUS: $(cat "$X_DIR/stderr")"
[ "$(folder_state "$WORK")" = "$before" ] || x_fail "the replay changed the game folder"

refusals "$WORK" ./coilgfx coiltxt || exit 1
echo "PASS"
