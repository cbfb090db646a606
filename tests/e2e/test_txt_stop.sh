#!/bin/bash
# Ctrl-Z stops coiltxt and gives the terminal back to the shell; fg brings the whole picture
# back, cell for cell and colour for colour the one painted whole after a resize, and the game
# goes on: at the main menu, at a number prompt, in a paused game, in a running one, and in the
# wait for a larger terminal.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"

GAME=$(mktemp -d)
trap 'tmux_stop; rm -rf "$GAME"' EXIT
cp -r "$1"/. "$GAME"
# Four computer players at 128 ticks a second.
sed -i -e '1s/.*/128\r/' -e '2s/.*/8\r/' -e '3s/.*/4\r/' -e '4s/.*/4\r/' "$GAME/coil.cfg"

# Ctrl-Z, the shell's word that the job stopped on a terminal given back, then fg.
stop_and_go_on() {
    tmux_keys C-z
    tmux_wait_for "Stopped" || fail "$1: Ctrl-Z did not stop the program"
    tmux_poll 10 tmux_terminal_restored || fail "$1: the terminal was not given back at the stop"
    tmux_type fg
    tmux_keys Enter
}

# The picture now, once it holds still, and the one painted whole after the terminal was too
# small for a moment, are the same.
expect_whole() {
    tmux_poll 10 tmux_settled || fail "$1: no settled picture"
    local now whole
    now=$(tmux_cells)
    tmux_resize 79 49
    tmux_wait_for "at least 80 x 50" || fail "$1: no word on the size"
    tmux_resize 80 50
    tmux_wait_gone "at least 80 x 50" || fail "$1: no picture after the resize"
    tmux_poll 10 tmux_settled || fail "$1: no settled picture after the resize"
    whole=$(tmux_cells)
    if [ "$now" != "$whole" ]; then
        diff <(echo "$now" | tr ' ' '\n') <(echo "$whole" | tr ' ' '\n') | head -20 >&2
        fail "$1: the picture after fg differs from the one painted whole"
    fi
}

start() {
    tmux_start_shell tmux-256color "$GAME"
    tmux_type ./coiltxt
    tmux_keys Enter
    tmux_wait_for "MAIN MENU" || fail "no main menu"
}

game_runs() {
    local before
    before=$(tmux_screen)
    tmux_poll 10 eval '[ "$(tmux_screen)" != "$before" ]'
}

start
stop_and_go_on menu
tmux_wait_for "MAIN MENU" || fail "menu: no menu after fg"
expect_whole menu
# The menu still takes its keys: 9 quits, and the shell has its terminal back.
tmux_keys 9
tmux_poll 10 tmux_terminal_restored || fail "menu: 9 did not end the program after fg"

start
tmux_keys 2
tmux_wait_read || fail "prompt: key not read"
tmux_poll 10 tmux_settled || fail "prompt: no settled picture"
stop_and_go_on prompt
tmux_wait_gone "Stopped" || fail "prompt: no picture after fg"
expect_whole prompt

start
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" || fail "paused game: no arena"
tmux_keys x
game_runs || fail "paused game: the game does not move"
tmux_keys p
tmux_poll 10 tmux_settled || fail "paused game: the pause does not hold the picture"
stop_and_go_on "paused game"
tmux_wait_row 1 "^┌─*┐$" || fail "paused game: no arena after fg"
expect_whole "paused game"

start
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" || fail "running game: no arena"
tmux_keys x
game_runs || fail "running game: the game does not move"
stop_and_go_on "running game"
tmux_wait_row 1 "^┌─*┐$" || fail "running game: no arena after fg"
game_runs || fail "running game: the game does not go on after fg"
tmux_keys p
expect_whole "running game"

start
tmux_resize 79 49
tmux_wait_for "at least 80 x 50" || fail "too small: no word on the size"
stop_and_go_on "too small"
tmux_wait_for "at least 80 x 50" || fail "too small: the word on the size is not back after fg"
tmux_wait_for "This one has 79 x 49" || fail "too small: the size is not shown after fg"
tmux_resize 80 50
tmux_wait_for "MAIN MENU" || fail "too small: no menu once large enough"
expect_whole "too small"
echo ok
