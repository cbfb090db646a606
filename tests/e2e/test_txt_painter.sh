#!/bin/bash
# coiltxt sends only the cells that changed, by the shortest moves the terminal offers: after
# a few hundred ticks of four computer players, the picture kept up that way is the picture it
# paints whole after the terminal was too small, character for character and colour for colour,
# on every kind of terminal the game runs on.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"

GAME=$(mktemp -d)
trap 'tmux_stop; rm -rf "$GAME"' EXIT
cp -r "$1"/. "$GAME"
# Four computer players at 128 ticks a second.
sed -i -e '1s/.*/128\r/' -e '2s/.*/8\r/' -e '3s/.*/4\r/' -e '4s/.*/4\r/' "$GAME/coil.cfg"

for term in tmux-256color screen xterm linux vt100; do
    tmux_start "$term" "$GAME" ./coiltxt
    tmux_wait_for "MAIN MENU" || fail "$term: no main menu"
    tmux_keys 1
    tmux_wait_row 1 "^┌─*┐$" || fail "$term: no arena"
    tmux_keys x
    # Many changes of the picture, each waited for.
    for _ in $(seq 60); do
        before=$(tmux_screen)
        tmux_poll 10 sh -c '[ "$(tmux -L "$1" capture-pane -p -t main)" != "$2" ]' _ \
            "$TMUX_SOCK" "$before" || fail "$term: the game does not move"
    done
    tmux_keys p
    tmux_poll 10 tmux_settled || fail "$term: the pause does not hold the picture"
    kept=$(tmux_cells)
    # Too small, then large enough again: the game shows what it needs, then paints it whole.
    tmux_resize 79 49
    tmux_wait_for "at least 80 x 50" || fail "$term: no word on the size"
    tmux_resize 80 50
    tmux_wait_row 1 "^┌─*┐$" || fail "$term: no arena after the resize"
    tmux_poll 10 tmux_settled || fail "$term: no settled picture after the resize"
    whole=$(tmux_cells)
    if [ "$kept" != "$whole" ]; then
        diff <(echo "$kept" | tr ' ' '\n') <(echo "$whole" | tr ' ' '\n') | head -20 >&2
        fail "$term: the picture kept up cell by cell differs from the one painted whole"
    fi
    tmux_stop
done
echo "ok"
