#!/bin/bash
# A game played in coiltxt on a real terminal is saved to last.rec and replayed by
# `coiltxt --replay last.rec` to the same end screen, without writing any file; damaged, cut,
# foreign and missing recordings are refused with a message and a non-zero status.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_replay.sh"

GAME=$(mktemp -d)
trap 'tmux_stop; rm -rf "$GAME"' EXIT
cp -r "$1"/. "$GAME"
# One computer player and one human (keys w a s d) at 40 ticks a second.
sed -i -e '1s/.*/40\r/' -e '2s/.*/25\r/' "$GAME/coil.cfg"

tmux_start tmux-256color "$GAME" ./coiltxt
tmux_wait_for "MAIN MENU" || fail "no main menu"
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" || fail "no arena frame"
first=$(tmux_screen)
tmux_keys d
changed() { [ "$(tmux_screen)" != "$first" ]; }
tmux_poll 10 changed || fail "the game did not run"
for k in s a w d /; do
    tmux_keys "$k"
    tmux_wait_read || fail "key $k not read"
done
tmux_keys Escape
tmux_wait_for "Press Enter" || fail "the game did not end"
played=$(tmux_screen)
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "not back at the menu"
tmux_keys 9
status=$(tmux_wait_exit) || fail "no exit after 9"
[ "$status" = 0 ] || fail "exit status $status"
[ -s "$GAME/last.rec" ] || fail "no last.rec after the game"

before=$(folder_state "$GAME")
tmux_start tmux-256color "$GAME" ./coiltxt --replay last.rec
tmux_wait_for "Press Enter" 60 || fail "the replay did not reach its end screen"
replayed=$(tmux_screen)
[ "$replayed" = "$played" ] || fail "the replay ended differently:
$played
--- replayed ---
$replayed"
tmux_keys Enter
status=$(tmux_wait_exit) || fail "no exit after the replay"
[ "$status" = 0 ] || fail "replay exit status $status"
tmux_terminal_restored || fail "terminal not given back after the replay"
[ "$(folder_state "$GAME")" = "$before" ] || fail "the replay changed the game folder"

# Esc leaves a replay for its end screen.
tmux_start tmux-256color "$GAME" ./coiltxt --replay last.rec
tmux_wait_row 1 "^┌─*┐$" || fail "the replay shows no arena"
tmux_keys Escape
tmux_wait_for "Press Enter" || fail "Esc did not end the replay"
tmux_keys Enter
status=$(tmux_wait_exit) || fail "no exit after Esc in the replay"
[ "$status" = 0 ] || fail "exit status $status after Esc in the replay"
tmux_stop

refusals "$GAME" ./coiltxt coilgfx || exit 1
echo "PASS"
