#!/bin/bash
# A game played in coilgfx under a virtual X server is saved to last.rec and replayed by
# `coilgfx --replay last.rec` to the same end screen, pixel for pixel but for its last line
# (Enter ends the program there), without writing any file; damaged, cut, foreign and missing
# recordings are refused with a message and a non-zero status. The window's title says that a
# replay plays, when it is held and how it ended; Esc leaves a replay for an end screen that
# says so on a line of its own.
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"
. "$(dirname "$0")/lib_replay.sh"

x_game "$GAME"
# One computer player and one human (keys w a s d) at 40 ticks a second.
sed -i -e '1s/.*/40\r/' -e '2s/.*/25\r/' coil.cfg

title() { xdotool getwindowname "$X_WINDOW" 2>/dev/null; }
_title_is() { [ "$(title)" = "$1" ]; }
wait_title() { x_poll "$X_TIMEOUT" _title_is "$1" || x_fail "title \"$(title)\", want \"$1\""; }
# Band y (from y, 10 rows: one line of text) of picture $1 blacked out, or cut out (-crop).
band() { convert "$1" -fill black -draw "rectangle 0,$2 639,$(($2 + 9))" "$3"; }
lit() { convert "$1" -crop "640x10+0+$2" +repage -fill black +opaque '#FFFFFF' -format '%[fx:maxima.r>0]' info:; }

x_coilgfx
[ "$(title)" = coilgfx ] || x_fail "the menu's title is \"$(title)\""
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
[ "$(title)" = coilgfx ] || x_fail "a game set the title: \"$(title)\""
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
wait_title "coilgfx: replay ended"
# Two players: their lines at y 10 and 20, the line for Enter at 30.
band played.png 30 "$X_DIR/a.png"
band "$X_DIR/replayed.png" 30 "$X_DIR/b.png"
diff=$(compare -metric AE "$X_DIR/a.png" "$X_DIR/b.png" null: 2>&1)
[ "$diff" = 0 ] || x_fail "the replay's end screen differs in $diff pixels"
convert played.png -crop 640x10+0+30 +repage "$X_DIR/a.png"
convert "$X_DIR/replayed.png" -crop 640x10+0+30 +repage "$X_DIR/b.png"
diff=$(compare -metric AE "$X_DIR/a.png" "$X_DIR/b.png" null: 2>&1)
[ "$diff" != 0 ] || x_fail "the replay's line for Enter is the game's"
[ "$(lit "$X_DIR/replayed.png" 40)" = 0 ] || x_fail "a line below the one for Enter"
x_key Return
x_wait_exit "$PID"
[ "$X_STATUS" -eq 0 ] || x_fail "the replay ended with $X_STATUS: $(cat "$X_DIR/stderr")"
[ "$(folder_state "$WORK")" = "$before" ] || x_fail "the replay changed the game folder"

# p holds the replay and the title says so; Esc leaves it, and the end screen has a line more.
./coilgfx --replay last.rec 2>"$X_DIR/stderr" &
PID=$!
x_wait_window coilgfx >/dev/null
x_focus
x_key p
wait_title "coilgfx: replay held (p goes on, Esc leaves)"
x_key p
wait_title "coilgfx: replay"
x_key p
wait_title "coilgfx: replay held (p goes on, Esc leaves)"
x_key Escape
wait_title "coilgfx: replay left before its end"
x_wait_pixel 9 460 '#FFFFFF'
x_shot "$X_DIR/left.png"
[ "$(lit "$X_DIR/left.png" 30)" = 1 ] && [ "$(lit "$X_DIR/left.png" 40)" = 1 ] ||
    x_fail "no line for Esc and one for Enter below the table"
x_key Return
x_wait_exit "$PID"
[ "$X_STATUS" -eq 0 ] || x_fail "the replay left early ended with $X_STATUS"

refusals "$WORK" ./coilgfx coiltxt || exit 1
echo "PASS"
