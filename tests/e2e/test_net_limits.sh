#!/bin/bash
# The host's limits on its clients, over loopback: a coiltxt host in tmux and headless clients
# (netpeer). A client that acknowledges the pass it shows every second stays; one that never
# acknowledges, and one that always acknowledges the first pass, are dropped at about 10 s of
# game with the reason "behind", while the host's game goes on. One address may connect 10 times
# a minute: the connections beyond are refused with the reason "too often". Four connections
# from one address are taken at once, the fifth is refused and told so.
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
# 20 ticks a second; four snakes, two of them computer players: seat 4 goes to the first client,
# 3 stays the host's.
sed -i -e '1s/.*/20\r/' -e '3s/.*/4\r/' -e '4s/.*/2\r/' "$ROOT/h/coil.cfg"

tmux_start tmux-256color "$ROOT/h" ./coiltxt --host 127.0.0.1:$PORT
tmux_wait_for "MAIN MENU" || fail "no main menu on the host"

# Each client starts once the one before is greeted, so that the seats go in that order.
greeted() { grep -qx welcomed "$ROOT/$1.err"; }
client() {
    local name=$1
    shift
    "$PEER" watch 127.0.0.1:$PORT --seconds 16 --name "$name" "$@" >"$ROOT/$name" \
        2>"$ROOT/$name.err" &
    tmux_poll 5 greeted "$name" || fail "client $name was not greeted"
}
client good --press 8465
GOOD=$!
client mute --ack none
MUTE=$!
client stale --ack stale
STALE=$!
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" || fail "no arena on the host"
wait "$GOOD" "$MUTE" "$STALE"

field() { tr ' ' '\n' <"$ROOT/$1" | sed -n "s/^$2=//p"; }
for c in good mute stale; do
    echo "$c: $(cat "$ROOT/$c")"
    [ "$(field "$c" welcomed)" = 1 ] || fail "client $c was not welcomed"
    [ "$(field "$c" games)" = 1 ] || fail "client $c saw no game"
done
[ "$(field good went)" = 0 ] || fail "the client that acknowledges was dropped"
[ "$(field good seat)" = 4 ] || fail "the first client did not get seat 4"
for c in mute stale; do
    [ "$(field "$c" went)" = 1 ] || fail "client $c (acknowledgements: $c) was not dropped"
    [ "$(field "$c" reason)" = 5 ] || fail "client $c was dropped for reason $(field "$c" reason)"
    # Dropped after about 10 s of game, not before.
    awk -v s="$(field "$c" seconds)" 'BEGIN { exit !(s >= 9 && s <= 14) }' ||
        fail "client $c was dropped after $(field "$c" seconds) s"
done
# The seated client's keys steered its snake: each came back in a pass.
[ "$(field good turns)" -ge 10 ] || fail "the seated client's keys did not come back"

# Three connections so far from 127.0.0.1: seven more this minute, then none.
"$PEER" rejoin 127.0.0.1:$PORT 10 >"$ROOT/rejoin"
cat "$ROOT/rejoin"
grep -qx "welcomed=7 refused=3" "$ROOT/rejoin" || fail "the cap on connections a minute"
for n in 8 9 10; do
    grep -qx "attempt $n: reason 6" "$ROOT/rejoin" || fail "attempt $n was not refused as too often"
done

# Four connections from one address are taken; the fifth is refused and told why.
FROM=127.0.0.2
FOUR=()
for n in 1 2 3 4; do
    client "four$n" --from $FROM --seconds 5
    FOUR+=($!)
done
"$PEER" watch 127.0.0.1:$PORT --seconds 3 --from $FROM >"$ROOT/fifth" 2>"$ROOT/fifth.err"
grep -qx "refused: the host takes at most 4 connections from one address" "$ROOT/fifth.err" ||
    fail "the fifth connection from one address was not told why: $(cat "$ROOT/fifth.err")"
wait "${FOUR[@]}"

# The host's game went on all along.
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
