#!/bin/bash
# A game played in coiltxt on a real terminal is saved to last.rec and replayed by
# `coiltxt --replay last.rec` to the same end screen, without writing any file; damaged, cut,
# foreign and missing recordings are refused with a message and a non-zero status. The end
# screen of a replay says that Enter ends the program, and that a replay left with Esc was left
# before its end; the terminal's title (tmux has one) says that a replay plays and when it is
# held, and is cleared at the end; a terminal without a title gets none, nor does a game.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_replay.sh"

GAME=$(mktemp -d)
trap 'tmux_stop; rm -rf "$GAME"' EXIT
cp -r "$1"/. "$GAME"
# One computer player and one human (keys w a s d) at 40 ticks a second.
sed -i -e '1s/.*/40\r/' -e '2s/.*/25\r/' "$GAME/coil.cfg"

str() { sed -n "${1}p" "$GAME/coilstrs.txt" | tr -d '\r'; }
END_REPLAY="Press Enter to end the program."
LEFT_EARLY="The replay was left before its end."
title() { tmux_pane '#{pane_title}'; }
_title_is() { [ "$(title)" = "$1" ]; }
wait_title() { tmux_poll 10 _title_is "$1" || fail "title \"$(title)\", want \"$1\""; }

tmux_start tmux-256color "$GAME" ./coiltxt
tmux_wait_for "MAIN MENU" || fail "no main menu"
untitled=$(title)
[[ "$untitled" != coiltxt* ]] || fail "the menu set the title: $untitled"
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
[ "$(title)" = "$untitled" ] || fail "a game set the title: $(title)"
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
wait_title "coiltxt: replay ended"
replayed=$(tmux_screen)
# The game's end screen, with the replay's own last line.
want=${played/"$(str 66)"/"$END_REPLAY"}
[ "$want" != "$played" ] || fail "the played game's end screen has no line $(str 66)"
[ "$replayed" = "$want" ] || fail "the replay ended differently:
$want
--- replayed ---
$replayed"
tmux_keys Enter
status=$(tmux_wait_exit) || fail "no exit after the replay"
[ "$status" = 0 ] || fail "replay exit status $status"
tmux_terminal_restored || fail "terminal not given back after the replay"
[ "$(title)" = "" ] || fail "the title was left: $(title)"
[ "$(folder_state "$GAME")" = "$before" ] || fail "the replay changed the game folder"

# p holds a replay and says so, p goes on; Esc leaves it for its end screen, which says so.
tmux_start tmux-256color "$GAME" ./coiltxt --replay last.rec
tmux_wait_row 1 "^┌─*┐$" || fail "the replay shows no arena"
tmux_keys p
wait_title "coiltxt: replay held (p goes on, Esc leaves)"
tmux_keys p
wait_title "coiltxt: replay"
tmux_keys p
wait_title "coiltxt: replay held (p goes on, Esc leaves)"
tmux_keys Escape
tmux_wait_for "$LEFT_EARLY" || fail "Esc did not end the replay, or the end screen does not say so"
wait_title "coiltxt: replay left before its end"
tmux_screen | grep -A1 -xF "$LEFT_EARLY" | tail -1 | grep -qxF "$END_REPLAY" ||
    fail "no line for Enter below the line for Esc"
tmux_keys Enter
status=$(tmux_wait_exit) || fail "no exit after Esc in the replay"
[ "$status" = 0 ] || fail "exit status $status after Esc in the replay"
tmux_stop

# A terminal type without a status line or a title: none is sent, the replay plays the same.
tmux_start screen-256color "$GAME" ./coiltxt --replay last.rec
tmux_wait_row 1 "^┌─*┐$" || fail "the replay shows no arena (screen-256color)"
untitled=$(title)
tmux_keys p Escape
tmux_wait_for "$LEFT_EARLY" || fail "Esc did not end the replay (screen-256color)"
[ "$(title)" = "$untitled" ] || fail "a title was sent to a terminal without one: $(title)"
tmux_keys Enter
status=$(tmux_wait_exit) || fail "no exit after the replay (screen-256color)"
[ "$status" = 0 ] || fail "exit status $status (screen-256color)"
tmux_stop

refusals "$GAME" ./coiltxt coilgfx || exit 1
echo "PASS"
