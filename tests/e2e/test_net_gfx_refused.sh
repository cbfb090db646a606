#!/bin/bash
# A coilgfx client refused by its host says so in its window until a key, then ends with
# status 1 and the refusal on stderr: the host is coiltxt (in tmux), whose connect data is
# another program's.
# $1: the game folder.
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"
. "$(dirname "$0")/lib_tmux.sh"

WORK=$(mktemp -d)
PORT=$((20000 + ($$ + 7919) % 20000))
TMUX_SOCK="coil-e2e-refused-$$"
PROG=
stop_all() {
    [ -n "$PROG" ] && kill "$PROG" 2>/dev/null
    tmux_stop
    x_stop
    rm -rf "$WORK"
}
trap stop_all EXIT

cp -r "$GAME"/. "$WORK"
tmux_start tmux-256color "$WORK" ./coiltxt --host "127.0.0.1:$PORT" --name hoster
tmux_wait_for "MAIN MENU" 20 || x_fail "no main menu on the coiltxt host"

x_server 640x480 || x_fail "$X_ERROR"
(cd "$WORK" && exec ./coilgfx --join "127.0.0.1:$PORT" --name carol 2>stderr) &
PROG=$!
x_wait_window coilgfx >/dev/null
# The words and the line under them, white: two lines of text (the connecting line is one).
two_lines() {
    local box
    box=$(x_where_now "#FFFFFF")
    [[ "$box" =~ ^[0-9]+x([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -gt 12 ]
}
x_poll "$X_TIMEOUT" two_lines || x_fail "the client's window does not say that it was refused"
kill -0 "$PROG" 2>/dev/null || x_fail "the client ended before a key"
[ ! -s "$WORK/stderr" ] || x_fail "the client spoke on stderr before its window was done"
x_key x
x_wait_exit "$PROG"
PROG=
[ "$X_STATUS" -eq 1 ] || x_fail "the refused client ended with $X_STATUS"
grep -q "the host refused to play: the host runs coiltxt" "$WORK/stderr" ||
    x_fail "stderr does not give the refusal: $(cat "$WORK/stderr")"
echo "PASS"
