#!/bin/bash
# Connects that never finish ENet's handshake do not lock a friend out: while 10 addresses of
# 127.0.0.0/8 send about 200 connect attempts a second to a coiltxt host in tmux (each also
# asks for the first exchange's cookie and, once it has it, echoes it and connects again, never
# to acknowledge), a client (netpeer) joins three times in a row, each within its usual two
# seconds. The flood is bounded in attempts and time and stops by itself.
# $1: the game folder (netpeer is in the build folder above it).
set -u
. "$(dirname "$0")/lib_tmux.sh"

GAME=$1
PEER=$(cd "$GAME/.." && pwd)/netpeer
FLOOD=$(cd "$(dirname "$0")/../net" && pwd)/connect_flood.py
[ -x "$PEER" ] || fail "no netpeer beside the game folder"
ROOT=$(mktemp -d)
PORT=$((20000 + $$ % 20000))
FLOODER=""
cleanup() {
    [ -n "$FLOODER" ] && kill "$FLOODER" 2>/dev/null
    tmux_stop
    rm -rf "$ROOT"
}
trap cleanup EXIT

cp -r "$GAME"/. "$ROOT/h"
tmux_start tmux-256color "$ROOT/h" ./coiltxt --host 127.0.0.1:$PORT
tmux_wait_for "MAIN MENU" || fail "no main menu on the host"

python3 "$FLOOD" --port $PORT --rate 200 --addresses 10 --seconds 20 --attempts 4000 \
    --stats "$ROOT/flood" 2>"$ROOT/flood.err" >/dev/null &
FLOODER=$!
flooding() { grep -qx flooding "$ROOT/flood.err"; }
tmux_poll 5 flooding || fail "the flood did not start"

# Each join waits two seconds for its welcome, as a client does.
"$PEER" rejoin 127.0.0.1:$PORT 3 >"$ROOT/rejoin"
cat "$ROOT/rejoin"
kill -0 "$FLOODER" 2>/dev/null || fail "the flood ended before the joins did"
grep -qx "welcomed=3 refused=0" "$ROOT/rejoin" || fail "a friend could not join during the flood"

wait "$FLOODER"
FLOODER=""
cat "$ROOT/flood"
field() { sed -n "s/^$1=//p" "$ROOT/flood"; }
[ "$(field attempts)" -ge 1000 ] || fail "the flood sent only $(field attempts) attempts"
[ "$(field bind_failures)" = 0 ] || fail "the flood could not use the addresses of 127.0.0.0/8"

# The host is still there and answers the menu.
tmux_screen | grep -qF "MAIN MENU" || fail "the host's menu is gone"
