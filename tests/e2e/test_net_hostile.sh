#!/bin/bash
# A hostile client of a coiltxt host, over loopback, while a game runs: netpeer floods the
# host's port with random datagrams and connects that never finish ENet's handshake, and over
# a connection of its own, from one of the seats, sends keys of other seats, too many keys,
# passes out of order, oversized and unknown messages. The host's game goes on at its speed (a
# watcher counts its passes), its processor use stays within bounds (the figure beside that of
# the quiet game is printed; only a gross failure, more than 4 times, fails the test), the
# hostile seat pressed nothing but its own keys, at most 4 a pass, and the host ends normally.
# Run in both builds: the sanitizer build's host dies loudly at a fault.
# $1: the game folder (netpeer is in the build folder above it).
set -u
. "$(dirname "$0")/lib_tmux.sh"

GAME=$1
PEER=$(cd "$GAME/.." && pwd)/netpeer
[ -x "$PEER" ] || fail "no netpeer beside the game folder"
ROOT=$(mktemp -d)
PORT=$((20000 + $$ % 20000))
JOBS=()
cleanup() {
    for j in "${JOBS[@]}"; do kill "$j" 2>/dev/null; done
    tmux_stop
    rm -rf "$ROOT"
}
trap cleanup EXIT

cp -r "$GAME"/. "$ROOT/h"
# 20 ticks a second; four snakes, two of them computer players: seat 4 (keys 8465) goes to the
# steering client, seat 3 (keys ijlk) to the hostile one.
sed -i -e '1s/.*/20\r/' -e '3s/.*/4\r/' -e '4s/.*/2\r/' "$ROOT/h/coil.cfg"

tmux_start tmux-256color "$ROOT/h" ./coiltxt --host 127.0.0.1:$PORT
tmux_wait_for "MAIN MENU" || fail "no main menu on the host"
HOST=$(tmux_pid)

greeted() { grep -qx welcomed "$ROOT/$1.err"; }
QUIET=6
ATTACK=8
"$PEER" watch 127.0.0.1:$PORT --seconds $((QUIET + ATTACK + 6)) --press 8465 --name steer \
    >"$ROOT/steer" 2>"$ROOT/steer.err" &
JOBS+=($!)
tmux_poll 5 greeted steer || fail "the steering client was not greeted"
"$PEER" hostile 127.0.0.1:$PORT --after $QUIET --seconds $ATTACK --name evil \
    >"$ROOT/evil" 2>"$ROOT/evil.err" &
EVIL=$!
JOBS+=($EVIL)
tmux_poll 5 greeted evil || fail "the hostile client was not greeted"
# The watcher that counts the passes under attack comes in before it: ENet lets 4 peers of one
# address in, and the attack's connects take what is left.
"$PEER" watch 127.0.0.1:$PORT --seconds $((QUIET + ATTACK - 1)) --window $((QUIET + 1)) \
    --name count >"$ROOT/count" 2>"$ROOT/count.err" &
COUNT=$!
JOBS+=($COUNT)
tmux_poll 5 greeted count || fail "the counting client was not greeted"
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" || fail "no arena on the host"

# Processor time of the host (the scheduler's count, ns) over a stretch.
cpu_ns() { awk '{ s += $1 } END { print s }' /proc/"$HOST"/task/*/schedstat; }
now_ns() { date +%s%N; }
c0=$(cpu_ns)
t0=$(now_ns)
sleep 4
c1=$(cpu_ns)
t1=$(now_ns)
quiet=$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.2f", 100 * c / t }')

# The attack, from its second second on, while the watcher counts the passes.
while [ $(($(now_ns) / 1000000)) -lt $((t0 / 1000000 + QUIET * 1000)) ]; do sleep 0.05; done
c2=$(cpu_ns)
t2=$(now_ns)
wait "$COUNT"
c3=$(cpu_ns)
t3=$(now_ns)
loud=$(awk -v c=$((c3 - c2)) -v t=$((t3 - t2)) 'BEGIN { printf "%.2f", 100 * c / t }')
wait "$EVIL"
echo "attack: $(cat "$ROOT/evil")"
echo "watcher during the attack: $(cat "$ROOT/count")"
ratio=$(awk -v a="$loud" -v b="$quiet" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 99) }')
echo "host processor: quiet game $quiet %, under attack $loud % ($ratio x)"

[ -s "$TMUX_DIR/status" ] && fail "the host ended during the attack"
field() { tr ' ' '\n' <"$ROOT/$1" | sed -n "s/^$2=//p"; }
[ "$(field count welcomed)" = 1 ] || fail "the watcher was not let in during the attack"
rate=$(field count pass_rate)
awk -v r="$rate" 'BEGIN { exit !(r >= 14 && r <= 26) }' ||
    fail "the host played $rate passes a second under attack (20 asked)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 4) }' || fail "the attack took the host's processor"

# The game ends normally; its recording holds only the seats' own keys, at most 4 of the
# hostile seat's in one pass.
wait "${JOBS[0]}"
[ "$(field steer went)" = 0 ] || fail "the steering client was dropped"
tmux_keys Escape
tmux_wait_for "Press Enter" || fail "no end screen on the host"
python3 -B - "$(dirname "$0")" "$ROOT/h/last.rec" <<'PY' || fail "a seat's keys in the recording"
import sys
sys.path.insert(0, sys.argv[1])
import recfile
passes = recfile.read(sys.argv[2]).passes
bad = [k for k in passes[:-1] if set(k) - set(b"ijlk8465")]
most = max((sum(k.count(c) for c in b"ijlk") for k in passes), default=0)
print("passes with keys: %d, most keys of the hostile seat in one pass: %d" % (len(passes), most))
if bad:
    print("keys of no seat:", bad[:5])
sys.exit(1 if bad or most > 4 else 0)
PY
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "the host is not back at its menu"
tmux_keys 9
status=$(tmux_wait_exit) || fail "the host did not end"
[ "$status" = 0 ] || fail "host exit status $status"
exit 0
