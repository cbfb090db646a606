#!/bin/bash
# A host's join key over loopback: coiltxt hosts in tmux, headless clients (netpeer) and a
# coiltxt client. A host given --key WORD shows it once before its screen opens, keeps it out
# of the system's list of processes, seats a client that proves the key, and refuses one
# without it or with another, each refusal saying why on the client's terminal, and a client
# of the protocol before with both protocols named. A host that
# makes its own key (--key alone) shows it until its player presses Enter, and with --keyless
# watch lets a client without the key watch only, while the one with the key it showed plays.
# $1: the game folder (netpeer is in the build folder above it).
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_net.sh"

GAME=$1
PEER=$(cd "$GAME/.." && pwd)/netpeer
[ -x "$PEER" ] || fail "no netpeer beside the game folder"
ROOT=$(mktemp -d)
PORT=$((20000 + ($$ + 4243) % 20000))
SOCK_BASE="coil-e2e-key-$$"
declare -A DIRS=()
KEY=open-sesame-42

stop_all() {
    for n in h g c; do
        use "$n"
        tmux_stop
    done
    rm -rf "$ROOT"
}
trap stop_all EXIT

for n in h g c; do
    cp -r "$GAME"/. "$ROOT/$n"
    # 20 ticks a second; four snakes, two of them computer players: seats 4 and 3 for clients.
    sed -i -e '1s/.*/20\r/' -e '3s/.*/4\r/' -e '4s/.*/2\r/' "$ROOT/$n/coil.cfg"
done

field() { tr ' ' '\n' <"$ROOT/$1" | sed -n "s/^$2=//p"; }
greeted() { grep -qx welcomed "$ROOT/$1.err"; }
# client NAME PORT ARGS...: a headless client in the background, greeted before it goes on.
client() {
    local name=$1 port=$2
    shift 2
    "$PEER" watch 127.0.0.1:$port --seconds 8 --name "$name" "$@" >"$ROOT/$name" \
        2>"$ROOT/$name.err" &
    tmux_poll 5 greeted "$name" || fail "client $name was not greeted"
}
# end_host NAME: the host's game ended with Esc, then the host from its menu, with status 0.
end_host() {
    use "$1"
    tmux_keys Escape
    tmux_wait_for "Press Enter" || fail "no end screen on host $1"
    tmux_keys Enter
    tmux_wait_for "MAIN MENU" || fail "host $1 is not back at its menu"
    tmux_keys 9
    local status
    status=$(tmux_wait_exit) || fail "host $1 did not end"
    [ "$status" = 0 ] || fail "host $1 ended with status $status"
}
# The screen the host wrote on before its own opened.
first_screen() { tmux_cmd capture-pane -p -a -t main; }

# ---- A host with a key of its player's: refusals, and the key's player seated. ----
start h ./coiltxt --host 127.0.0.1:$PORT --key "$KEY"
tmux_wait_for "MAIN MENU" || fail "no main menu on the host"
first_screen | grep -qxF "coiltxt: join key $KEY (tell it only to your players)" ||
    fail "the host did not show its key: $(first_screen)"
first_screen | grep -qF -- "coiltxt --join 127.0.0.1:$PORT --key $KEY" ||
    fail "the host did not show how to join with its key"
if tr '\0' ' ' <"/proc/$(tmux_pid)/cmdline" | grep -qF "$KEY"; then
    fail "the list of processes shows the key"
fi

# Without the key and with another one: refused (reason 2) at once, saying why. So is a client
# of the protocol before, before any key is asked of it, with both sides' protocols named.
"$PEER" rejoin 127.0.0.1:$PORT 1 >"$ROOT/none"
"$PEER" rejoin 127.0.0.1:$PORT 1 --key open-sesame-43 >"$ROOT/other"
"$PEER" rejoin 127.0.0.1:$PORT 1 --key "$KEY" --hello-protocol 2 >"$ROOT/old"
grep -qx "attempt 1: reason 2: this host asks for its join key" "$ROOT/none" ||
    fail "a client without the key: $(cat "$ROOT/none")"
grep -qx "attempt 1: reason 2: the join key is not this host's" "$ROOT/other" ||
    fail "a client with another key: $(cat "$ROOT/other")"
grep -qE "^attempt 1: reason 2: the host runs coiltxt .*\(protocol 3, .*this client coiltxt .*\(protocol 2, " \
    "$ROOT/old" || fail "a client of protocol 2: $(cat "$ROOT/old")"
# A player's client says why the host refused it.
while IFS='|' read -r why args; do
    # shellcheck disable=SC2086
    start c ./coiltxt --join 127.0.0.1:$PORT --name carol $args
    tmux_wait_for "the host refused to play: $why" || fail "carol ($args) was not told: $why"
    status=$(tmux_wait_exit) || fail "carol ($args) did not end"
    [ "$status" = 1 ] || fail "carol ($args) ended with status $status"
done <<EOF
this host asks for its join key|
the join key is not this host's|--key not-the-key
EOF

client good "$PORT" --key "$KEY" --press 8465
GOOD=$!
use h
tmux_keys 1
wait "$GOOD"
echo "good: $(cat "$ROOT/good")"
[ "$(field good seat)" = 4 ] || fail "the client with the key was not seated"
[ "$(field good watch)" = 0 ] || fail "the client with the key was let watch only"
[ "$(field good turns)" -ge 3 ] || fail "the seated client's keys did not come back"
end_host h

# ---- A host that makes its key and lets those without it watch. ----
PORT2=$((PORT + 1))
start g ./coiltxt --host 127.0.0.1:$PORT2 --key --keyless watch
# The key it made stays on the terminal until its player has read it.
tmux_wait_for "Press Enter to go on." || fail "the second host did not wait with its key"
made=$(tmux_screen | sed -n 's/^coiltxt: join key \([^ ]*\) .*/\1/p')
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "no main menu on the second host"
[[ "$made" =~ ^([2-9a-hjkmnp-z]{4}-){3}[2-9a-hjkmnp-z]{4}$ ]] || fail "no key made: $(first_screen)"
client keyless "$PORT2"
client keyed "$PORT2" --key "$made"
use g
tmux_keys 1
wait
for c in keyless keyed; do echo "$c: $(cat "$ROOT/$c")"; done
[ "$(field keyless welcomed)" = 1 ] || fail "the client without the key was not let watch"
[ "$(field keyless watch)" = 1 ] || fail "the client without the key was not told it watches"
[ "$(field keyless games)" = 1 ] || fail "the client without the key saw no game"
[ "$(field keyless seat)" = 0 ] || fail "the client without the key was seated"
[ "$(field keyed seat)" = 4 ] || fail "the client with the made key was not seated"
end_host g
exit 0
