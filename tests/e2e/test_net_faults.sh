#!/bin/bash
# Network play of coiltxt through a faulty network on 127.0.0.1: a relay of our own between the
# host and its one seated client drops, duplicates, reorders and delays datagrams both ways, as
# a seeded random sequence decides. The game still ends the same on both screens: the arena
# paused by the client, the end screen, last.rec byte for byte. Prints the loss, the passes
# delivered and the longest stall of the client's picture while the game ran.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_net.sh"
NET=$(cd "$(dirname "$0")/../net" && pwd)
# Every wait's deadline: long enough for a machine under load (sanitizer builds, other tests), and
# nothing waits longer than it must, since each wait polls.
WAIT=${COIL_E2E_WAIT:-60}

ROOT=$(mktemp -d)
SOCK_BASE="coil-e2e-netfault-$$"
declare -A DIRS=()
RELAY=

stop_all() {
    [ -n "$RELAY" ] && kill "$RELAY" 2>/dev/null
    for n in h a; do
        use "$n"
        tmux_stop
    done
    rm -rf "$ROOT"
}
trap stop_all EXIT

for n in h a; do
    cp -r "$1"/. "$ROOT/$n"
    # 20 ticks a second; three snakes, two of them computer players: the client's seat is
    # player 3 (keys i j l k).
    sed -i -e '1s/.*/20\r/' -e '2s/.*/50\r/' -e '3s/.*/3\r/' -e '4s/.*/2\r/' "$ROOT/$n/coil.cfg"
done

same_screens() {
    local s
    use h
    s=$(net_screen)
    use a
    [ "$(net_screen)" = "$s" ]
}

start_host h --name hoster --watch || fail "no main menu on the host"
# 10 % lost, 5 % twice, 5 % overtaken, 20 % delayed up to 60 ms, each way. The relay outlives the
# slowest run of the test (whose time ctest limits to 300 s): it is ended at the end. Its port
# is one the system hands out.
python3 "$NET/udp_relay.py" --listen 0 --port-file "$ROOT/relay_port" --to "$PORT" --seed 28 \
    --drop 0.1 --dup 0.05 --reorder 0.05 --delay 0.2 --delay-ms 60 --seconds 300 \
    --stats "$ROOT/relay" &
RELAY=$!
tmux_poll "$WAIT" test -s "$ROOT/relay_port" || fail "the relay did not start"
RELAY_PORT=$(cat "$ROOT/relay_port")
start a ./coiltxt --join 127.0.0.1:$RELAY_PORT --name alice
tmux_wait_for "Waiting for the host" "$WAIT" ||
    fail "the client through the relay shows no waiting screen"

use h
tmux_keys 1
for n in h a; do
    use "$n"
    tmux_wait_row 1 "^┌─*┐$" "$WAIT" || fail "no arena on $n"
done
use a
first=$(tmux_screen)
tmux_keys j
changed() { [ "$(tmux_screen)" != "$first" ]; }
tmux_poll "$WAIT" changed || fail "the game did not start on the client"

# Ten seconds of game seen from the client's side, its player steering now and then.
python3 "$NET/picture_watch.py" "$SOCK_BASE-a" 10 >"$ROOT/watch" &
WATCH=$!
for k in l i j k l i; do
    tmux_keys "$k"
    sleep 1.5
done
wait "$WATCH"

tmux_keys p
tmux_poll "$WAIT" same_screens ||
    fail "the arena paused by the client differs between the screens"
use h
paused=$(tmux_screen)
tmux_keys p
resumed() { [ "$(tmux_screen)" != "$paused" ]; }
tmux_poll "$WAIT" resumed || fail "the host's p did not resume"
tmux_keys Escape
for n in h a; do
    use "$n"
    tmux_wait_for "Press Enter" "$WAIT" || fail "no end screen on $n"
done
tmux_poll "$WAIT" same_screens || fail "the end screens differ"
cmp -s "$ROOT/h/last.rec" "$ROOT/a/last.rec" || fail "the client's last.rec differs from the host's"

use h
tmux_keys Enter
tmux_wait_for "MAIN MENU" "$WAIT" || fail "the host is not back at its menu"
tmux_keys 9
status=$(tmux_wait_exit "$WAIT") || fail "the host did not end"
[ "$status" = 0 ] || fail "host exit status $status"
use a
status=$(tmux_wait_exit "$WAIT") || fail "the client did not end after the host"
[ "$status" = 0 ] || fail "client exit status $status after the host ended"
tmux_terminal_restored || fail "the client did not give the terminal back"

kill -TERM "$RELAY"
wait "$RELAY"
RELAY=
stat() { sed -n "s/^$1=//p" "$ROOT/relay"; }
passes=$(python3 "$(dirname "$0")/recfile.py" passes "$ROOT/h/last.rec")
echo "relay: $(tr '\n' ' ' <"$ROOT/relay")"
awk -v d="$(stat dropped)" -v t="$(stat taken)" -v h="$(stat dropped_to_host)" \
    -v th="$(stat to_host)" -v c="$(stat dropped_to_client)" -v tc="$(stat to_client)" \
    'BEGIN { printf "loss: %.1f %% of %d datagrams (to the host %.1f %%, to the client %.1f %%)\n",
        100 * d / t, t, 100 * h / th, 100 * c / tc }'
echo "passes delivered: $passes (the same recording on both sides)"
echo "client's picture over 10 s of game: $(cat "$ROOT/watch")"
[ "$(stat dropped)" -gt 0 ] && [ "$(stat duplicated)" -gt 0 ] && [ "$(stat reordered)" -gt 0 ] ||
    fail "the relay did not disturb the traffic"
exit 0
