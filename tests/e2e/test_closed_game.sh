#!/bin/bash
# A game ended by closing its window (coilgfx) or its terminal (coiltxt: the hangup signal, or
# the terminal's window killed) is saved to last.rec as one ended by Esc: the recording replays
# to its end screen, not cut short, with status 0. The old last.rec is replaced.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_x.sh"

W=$(mktemp -d)
cleanup() { tmux_stop; x_stop; rm -rf "$W"; }
trap cleanup EXIT
cp -r "$1"/. "$W/base"
# One computer player and one human (keys w a s d) at 40 ticks a second.
sed -i -e '1s/.*/40\r/' -e '2s/.*/25\r/' "$W/base/coil.cfg"
G=$W/g
LEFT_EARLY="The replay was left before its end."

fresh() {
    rm -rf "$G"
    cp -r "$W/base" "$G"
    printf 'the game before\n' >"$G/last.rec"
}

# The last.rec of the folder is a new recording that replays to its end.
txt_replays() {
    [ "$(cat "$G/last.rec")" != "the game before" ] || fail "$1: the game was not saved"
    tmux_start tmux-256color "$G" ./coiltxt --replay last.rec
    tmux_wait_for "Press Enter" 60 || fail "$1: the replay did not reach its end screen"
    tmux_screen | grep -qF "$LEFT_EARLY" && fail "$1: the replay was cut short"
    tmux_keys Enter
    local status
    status=$(tmux_wait_exit 20) || fail "$1: no exit after the replay"
    [ "$status" = 0 ] || fail "$1: the replay ended with $status"
    tmux_stop
}

_moved() { [ "$(tmux_screen)" != "$1" ]; }
txt_game() {
    tmux_start tmux-256color "$G" ./coiltxt
    tmux_wait_for "MAIN MENU" 20 || fail "no main menu"
    tmux_keys 1
    tmux_wait_row 1 "^┌─*┐$" 20 || fail "no game"
    local before
    before=$(tmux_screen)
    tmux_keys d
    tmux_poll 10 _moved "$before" || fail "the game did not run"
    for k in s a w; do
        tmux_keys "$k"
        tmux_wait_read || fail "key $k not read"
    done
}

# ---- coiltxt: the hangup signal ----
fresh
txt_game
kill -s HUP "$(tmux_pid)"
status=$(tmux_wait_exit 20) || fail "SIGHUP: no exit"
[ "$status" = 129 ] || fail "SIGHUP: exit status $status"
tmux_terminal_restored || fail "SIGHUP: terminal not given back"
txt_replays "SIGHUP"
echo "ok   coiltxt: hangup signal"

# ---- coiltxt: the terminal's window killed ----
fresh
txt_game
pid=$(tmux_pid)
tmux_cmd kill-pane -t main
_gone() { ! kill -0 "$pid" 2>/dev/null; }
tmux_poll 20 _gone || fail "the terminal was killed, the game runs on"
tmux_stop
txt_replays "terminal killed"
echo "ok   coiltxt: terminal closed"

# ---- coilgfx: the window closed ----
x_start 640x480
trap cleanup EXIT
screen_sum() { import -display "$DISPLAY" -window root -depth 8 rgb:- | md5sum; }
_changed() { [ "$(screen_sum)" != "$1" ]; }
fresh
(cd "$G" && exec ./coilgfx 2>"$W/err") &
PID=$!
x_wait_window coilgfx >/dev/null
x_focus
x_wait_pixel 8 10 '#FFFFFF'
x_key 1
x_wait_pixel 4 4 '#555555'
for k in d s a w; do
    before=$(screen_sum)
    x_key "$k"
    x_poll 20 _changed "$before" || x_fail "nothing changed after $k"
done
x_close
x_wait_exit "$PID"
[ "$X_STATUS" = 0 ] || x_fail "window closed: exit status $X_STATUS: $(cat "$W/err")"
x_wait_no_window coilgfx
[ "$(cat "$G/last.rec")" != "the game before" ] || x_fail "window closed: the game was not saved"
(cd "$G" && exec ./coilgfx --replay last.rec 2>"$W/err") &
PID=$!
x_wait_window coilgfx >/dev/null
x_focus
# The table of the two players, and the line for Enter right below it: none for a replay left.
x_poll 60 _x_pixel_is 9 460 '#FFFFFF' || x_fail "the replay did not reach its end screen"
x_poll "$X_TIMEOUT" eval '[ "$(xdotool getwindowname "$X_WINDOW")" = "coilgfx: replay ended" ]' ||
    x_fail "the replay did not end as recorded: $(xdotool getwindowname "$X_WINDOW")"
x_key Return
x_wait_exit "$PID"
[ "$X_STATUS" = 0 ] || x_fail "the replay ended with $X_STATUS: $(cat "$W/err")"
echo "ok   coilgfx: window closed"
echo "PASS"
