#!/bin/bash
# The screenshots of README.md, taken from the real programs in a game of four computer players
# a few seconds in, paused: docs/coilgfx.png from a virtual X server (import), docs/coiltxt.png
# from tmux (capture-pane with colours, drawn in the 8 x 8 font by pane_image).
#   bench/screenshots.sh [BUILD-DIR]        (default: build)
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
. "$ROOT/tests/e2e/lib_x.sh"
. "$ROOT/tests/e2e/lib_tmux.sh"

WORK=$(mktemp -d)
cleanup() {
    x_stop
    tmux_stop
    rm -rf "$WORK"
}
trap cleanup EXIT

# Four computer players, the game folder's other settings as shipped.
cp -r "$BUILD/game" "$WORK/game"
sed -i -e '3s/.*/4\r/' -e '4s/.*/4\r/' "$WORK/game/coil.cfg"
PLAY_SECONDS=20

x_start 640x480
trap cleanup EXIT
(cd "$WORK/game" && exec ./coilgfx 2>/dev/null) &
pid=$!
x_wait_window coilgfx >/dev/null
x_focus
x_wait_pixel 8 10 '#FFFFFF'
x_key 1
# The border, dark grey, in the top left cell.
x_wait_pixel 4 4 '#555555'
x_key x
sleep "$PLAY_SECONDS"
x_key p
sleep 0.5
x_shot "$ROOT/docs/coilgfx.png"
kill "$pid"
wait "$pid" 2>/dev/null

tmux_start tmux-256color "$WORK/game" ./coiltxt
tmux_wait_for "MAIN MENU" || fail "coiltxt: no main menu"
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" || fail "coiltxt: no arena"
tmux_keys x
sleep "$PLAY_SECONDS"
tmux_keys p
sleep 0.5
tmux_screen_colors | "$BUILD/bench/pane_image" >"$WORK/coiltxt.ppm" || fail "pane_image"
convert "$WORK/coiltxt.ppm" "$ROOT/docs/coiltxt.png"
echo "docs/coilgfx.png and docs/coiltxt.png written"
