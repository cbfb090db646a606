#!/bin/bash
# Network play of coiltxt between two network namespaces that the test makes (a veth pair with
# addresses of a small private subnet, both deleted again at the end): the host in one, its
# seated client in the other. With 20 % of the datagrams lost each way (nftables), the paused
# arena, the end screen and last.rec are the same on both sides. A 3-s outage (every datagram
# dropped) is survived with the seat kept: the client's p still pauses the host's game. An 8-s
# one ends the client cleanly ("the host has gone", status 1, terminal restored) while the
# host's game goes on. Needs root, ip netns and nft; says SKIP and passes without them.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_net.sh"

if [ "$(id -u)" != 0 ]; then
    echo "SKIP: network namespaces need root"
    exit 0
fi
if ! command -v nft >/dev/null || ! ip netns list >/dev/null 2>&1; then
    echo "SKIP: no nft or no ip netns here"
    exit 0
fi

ROOT=$(mktemp -d)
PORT=7373
NS_H=coil-h-$$
NS_C=coil-c-$$
IF_H=coilh$$
IF_C=coilc$$
ADDR_H=10.213.0.1
ADDR_C=10.213.0.2
SOCK_BASE="coil-e2e-netns-$$"
declare -A DIRS=()

stop_all() {
    for n in h a; do
        use "$n"
        tmux_stop
    done
    ip netns del "$NS_H" 2>/dev/null
    ip netns del "$NS_C" 2>/dev/null
    rm -rf "$ROOT"
}
trap stop_all EXIT

ip netns add "$NS_H" || fail "cannot make a network namespace"
ip netns add "$NS_C" || fail "cannot make a network namespace"
ip link add "$IF_H" type veth peer name "$IF_C" || fail "cannot make a veth pair"
ip link set "$IF_H" netns "$NS_H"
ip link set "$IF_C" netns "$NS_C"
ip -n "$NS_H" addr add "$ADDR_H/30" dev "$IF_H"
ip -n "$NS_C" addr add "$ADDR_C/30" dev "$IF_C"
for ns in "$NS_H" "$NS_C"; do
    ip -n "$ns" link set lo up
done
ip -n "$NS_H" link set "$IF_H" up
ip -n "$NS_C" link set "$IF_C" up

nft_in() { ip netns exec "$1" nft "${@:2}"; }
# loss: 20 % of what arrives in each namespace from the other is lost.
loss() {
    local ns
    for ns in "$NS_H" "$NS_C"; do
        nft_in "$ns" add table inet loss || fail "nft cannot make a table"
        nft_in "$ns" add chain inet loss in '{ type filter hook input priority 0; }'
    done
    nft_in "$NS_H" add rule inet loss in udp dport $PORT numgen random mod 100 '<' 20 drop
    nft_in "$NS_C" add rule inet loss in udp sport $PORT numgen random mod 100 '<' 20 drop
}
# outage on|off: every datagram between the two dropped, or no longer.
outage() {
    local ns
    for ns in "$NS_H" "$NS_C"; do
        if [ "$1" = on ]; then
            nft_in "$ns" add table inet cut
            nft_in "$ns" add chain inet cut in '{ type filter hook input priority -1; }'
            nft_in "$ns" add rule inet cut in meta l4proto udp drop
        else
            nft_in "$ns" delete table inet cut
        fi
    done
}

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
# changes NAME SECONDS: that screen changes within the time.
changes() {
    use "$1"
    local before
    before=$(tmux_screen)
    _differs() { [ "$(tmux_screen)" != "$before" ]; }
    tmux_poll "$2" _differs
}
# A game started by the host and then by the client's first key.
new_game() {
    use h
    tmux_keys 1
    for n in h a; do
        use "$n"
        tmux_wait_row 1 "^┌─*┐$" 20 || fail "no arena on $n"
    done
    use a
    tmux_keys j
    changes a 20 || fail "the game did not start on the client"
}

start h ip netns exec "$NS_H" ./coiltxt --host $ADDR_H:$PORT --name hoster --watch
tmux_wait_for "MAIN MENU" || fail "no main menu on the host"
start a ip netns exec "$NS_C" ./coiltxt --join $ADDR_H:$PORT --name alice
tmux_wait_for "Waiting for the host" 20 || fail "the client shows no waiting screen"
# The loss from here on: the handshake, which gives up after 5 s, is not what is tested here.
loss
new_game

# Some seconds of game under loss, the client steering; it pauses, the host resumes.
for k in l i j k; do
    use a
    tmux_keys "$k"
    changes a 10 || fail "the client's picture stands still under loss"
    changes a 10 || fail "the client's picture stands still under loss"
done
use a
tmux_keys p
tmux_poll 20 same_screens || fail "under loss the paused arena differs between the screens"
use h
tmux_keys p
changes h 10 || fail "the host's p did not resume"

# The rest without loss: the outages alone.
for ns in "$NS_H" "$NS_C"; do
    nft_in "$ns" delete table inet loss
done
# Three seconds of nothing at all: both sides wait, then go on, the client in its seat.
outage on
sleep 3
outage off
changes a 15 || fail "the client's picture did not go on after the 3-s outage"
use a
tmux_keys p
tmux_poll 20 same_screens || fail "after the 3-s outage the client's p did not pause the game"
use a
[ -s "$TMUX_DIR/status" ] && fail "the client ended in the 3-s outage"
use h
tmux_keys Escape
for n in h a; do
    use "$n"
    tmux_wait_for "Press Enter" 20 || fail "no end screen on $n"
done
tmux_poll 20 same_screens || fail "the end screens differ"
cmp -s "$ROOT/h/last.rec" "$ROOT/a/last.rec" || fail "the client's last.rec differs from the host's"
use h
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "the host is not back at its menu"

# Eight seconds of nothing: the client gives up cleanly, the host plays on.
new_game
outage on
outage_end=$(($(date +%s%N) / 1000000 + 8000))
use a
# Its screen says so until a key.
tmux_wait_for "A key ends the program." 10 || fail "the client did not end in the 8-s outage"
tmux_wait_for "the host has gone" 1 || fail "the client's screen does not say that the host has gone"
tmux_keys x
status=$(tmux_wait_exit 10) || fail "the client did not end in the 8-s outage"
[ "$status" = 1 ] || fail "client exit status $status after the outage"
tmux_terminal_restored || fail "the client did not give the terminal back"
tmux_wait_for "the host has gone" || fail "the client did not say that the host has gone"
changes h 5 || fail "the host's game stands still in the outage"
while [ $(($(date +%s%N) / 1000000)) -lt $outage_end ]; do sleep 0.1; done
outage off
changes h 5 || fail "the host's game stands still after the outage"
use h
tmux_keys Escape
tmux_wait_for "Press Enter" || fail "no end screen on the host"
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "the host is not back at its menu"
tmux_keys 9
status=$(tmux_wait_exit) || fail "the host did not end"
[ "$status" = 0 ] || fail "host exit status $status"
exit 0
