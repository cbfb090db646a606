#!/bin/bash
# Four computer players in coiltxt on a real terminal (tmux, 256 and 8 colours): the frame, the
# snakes as blocks in their colours and the score line on row 50; Esc, Enter and 9 end it with
# the settings file written and the terminal given back.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"

GAME=$(mktemp -d)
trap 'tmux_stop; rm -rf "$GAME"' EXIT
cp -r "$1"/. "$GAME"

# Blocks drawn in colour SGR code $1 on the screen.
blocks_in() { tmux_screen_colors | grep -o $'\e\['"$1"'m[^\e]*' | grep -q "█"; }
# The four bodies: magenta, green, red and brown (shown as the terminal's yellow).
all_snakes() { blocks_in 35 && blocks_in 32 && blocks_in 31 && blocks_in 33; }

for term in tmux-256color screen; do
    # Four computer players at 20 ticks a second; a settings file cut to 22 lines comes back whole.
    sed -i -e '1s/.*/20\r/' -e '2s/.*/50\r/' -e '3s/.*/4\r/' -e '4s/.*/4\r/' "$GAME/coil.cfg"
    sed -i '23d' "$GAME/coil.cfg"
    tmux_start "$term" "$GAME" ./coiltxt
    tmux_wait_for "MAIN MENU" || fail "$term: no main menu"
    tmux_keys 1
    tmux_wait_row 1 "^┌─*┐$" || fail "$term: no arena frame"
    tmux_keys /
    tmux_poll 10 all_snakes || fail "$term: not all four snakes show in their colours"
    tmux_row 50 | grep -q "^p1: .*; p2: .*; p3: .*; p4: .*;" || fail "$term: score line"
    tmux_keys Escape
    tmux_wait_gone "└" || fail "$term: the game did not end"
    tmux_keys Enter
    tmux_wait_for "MAIN MENU" || fail "$term: not back at the menu"
    tmux_keys 9
    status=$(tmux_wait_exit) || fail "$term: no exit after 9"
    [ "$status" = 0 ] || fail "$term: exit status $status"
    tmux_terminal_restored || fail "$term: terminal not given back"
    [ "$(wc -l <"$GAME/coil.cfg")" -eq 23 ] || fail "$term: settings not written"
    tmux_stop
done
echo "PASS"
