#!/bin/bash
# Clients whose acknowledgements lie, over loopback: a coiltxt host in tmux and headless clients
# (netpeer). One that acknowledges passes far ahead of those it was sent is dropped within a few
# seconds with the reason "no acknowledgement"; one that stops reading what comes while it goes
# on acknowledging the passes it would have had is let go before it reads again 8 s later (it
# is sent no pass after that); the honest client and the host's game go on.
# $1: the game folder (netpeer is in the build folder above it).
set -u
. "$(dirname "$0")/lib_tmux.sh"

GAME=$1
PEER=$(cd "$GAME/.." && pwd)/netpeer
[ -x "$PEER" ] || fail "no netpeer beside the game folder"
ROOT=$(mktemp -d)
PORT=$((20000 + $$ % 20000))
cleanup() {
    tmux_stop
    rm -rf "$ROOT"
}
trap cleanup EXIT

cp -r "$GAME"/. "$ROOT/h"
# 20 ticks a second; four snakes, two of them computer players: the deaf client watches.
sed -i -e '1s/.*/20\r/' -e '3s/.*/4\r/' -e '4s/.*/2\r/' "$ROOT/h/coil.cfg"

tmux_start tmux-256color "$ROOT/h" ./coiltxt --host 127.0.0.1:$PORT
tmux_wait_for "MAIN MENU" || fail "no main menu on the host"

greeted() { grep -qx welcomed "$ROOT/$1.err"; }
client() {
    local name=$1
    shift
    "$PEER" watch 127.0.0.1:$PORT --seconds 20 --name "$name" --ack "$name" "$@" \
        >"$ROOT/$name" 2>"$ROOT/$name.err" &
    tmux_poll 5 greeted "$name" || fail "client $name was not greeted"
}
# Its keys start the game (which waits for a key) and steer seat 4.
client normal --press 8465
NORMAL=$!
client ahead
AHEAD=$!
client deaf
DEAF=$!
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" || fail "no arena on the host"
wait "$NORMAL" "$AHEAD" "$DEAF"

field() { tr ' ' '\n' <"$ROOT/$1" | sed -n "s/^$2=//p"; }
for c in normal ahead deaf; do
    echo "$c: $(cat "$ROOT/$c")"
    [ "$(field "$c" games)" = 1 ] || fail "client $c saw no game"
done
[ "$(field normal went)" = 0 ] || fail "the honest client was dropped"
[ "$(field ahead went)" = 1 ] || fail "the client that acknowledges passes ahead was kept"
[ "$(field ahead reason)" = 11 ] || fail "the client ahead was dropped for reason $(field ahead reason)"
# Its first acknowledgements come within the grace of a game's start (2 s), the next drops it.
awk -v s="$(field ahead seconds)" 'BEGIN { exit !(s <= 6) }' ||
    fail "the client ahead was dropped after $(field ahead seconds) s"
# Deaf from its 40th pass for 8 s: had the host kept it, it would have had the passes since.
[ "$(field deaf passes)" -lt 60 ] || fail "the deaf client was kept: $(field deaf passes) passes"

first=$(tmux_screen)
changed() { [ "$(tmux_screen)" != "$first" ]; }
tmux_poll 5 changed || fail "the host's game stands still"
tmux_keys Escape
tmux_wait_for "Press Enter" || fail "no end screen on the host"
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "the host is not back at its menu"
tmux_keys 9
status=$(tmux_wait_exit) || fail "the host did not end"
[ "$status" = 0 ] || fail "host exit status $status"
exit 0
