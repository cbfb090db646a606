#!/bin/bash
# Hostile browsers against a coilgfx host that plays a game of four computer players
# (ws_hostile.py, on 127.0.0.1): the site's files only, GET only, no WebSocket from another
# origin or of a rebound name, messages beyond their limit, fragments, garbage, floods,
# unanswered pings, hundreds of idle connections, a slow reader, a message of endless empty
# fragments, and connections that trickle their header or sit idle from several addresses
# while a page loads and joins. Meanwhile and afterwards the host's game goes on, and the host
# ends with status 0 (in the sanitizer build: no fault found). Skipped (77) without the
# browser build, whose files the host serves.
# $1: the game folder.
set -u
GAME=$1
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib_x.sh"

[ -f "$GAME/site/coilweb.wasm" ] || {
    echo "SKIP: no browser build in $GAME/site (make web)"
    exit 77
}

x_game "$GAME"
PORT=$((20000 + ($$ + 7) % 20000))
# Four computer players at 20 ticks a second.
sed -i -e '1s/.*/20\r/' -e '2s/.*/50\r/' -e '3s/.*/4\r/' -e '4s/.*/4\r/' coil.cfg
COLOURS='#AA00AA #00AA00 #AA0000 #AA5500'
snapshot() { x_shot_now; for c in $COLOURS; do x_where "$c"; done; }

# By a name, which the host resolves to listen on (127.0.0.1).
x_coilgfx --host localhost:$PORT --name hoster --watch
x_key 1
x_key slash
before=$(snapshot)
x_poll "$X_TIMEOUT" eval '[ "$(snapshot)" != "$before" ]' || x_fail "the game does not run"

python3 "$HERE/ws_hostile.py" "$PORT" 29 || x_fail "the host did not hold: $(cat stderr)"
kill -0 "$PID" 2>/dev/null || x_fail "the host has gone: $(cat stderr)"
before=$(snapshot)
x_poll "$X_TIMEOUT" eval '[ "$(snapshot)" != "$before" ]' || x_fail "the game stopped"
x_end_game
echo PASS
