#!/bin/bash
# A client of coiltxt without the host's address finds its host on the local network. All of it
# runs inside network namespaces that the test makes (a bridge in one of its own, a veth pair
# from it to each program's namespace, addresses of a small private subnet), deleted again at
# the end: the client's broadcast never reaches the machine's own interfaces. With one host up
# the client joins it at once; with two it lists both, with their names and free seats, and
# joins the one picked by its number; where nothing answers it says so and ends with status 1.
# Needs root and ip netns; skipped (status 77) without them.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_net.sh"

if [ "$(id -u)" != 0 ]; then
    echo "SKIP: network namespaces need root"
    exit 77
fi
if ! ip netns list >/dev/null 2>&1; then
    echo "SKIP: no ip netns here"
    exit 77
fi

ROOT=$(mktemp -d)
PORT=7373
NS_BR=coild-br-$$
SOCK_BASE="coil-e2e-discover-$$"
declare -A DIRS=() NS=()
NAMES=(h1 h2 a b c)

stop_all() {
    local n
    for n in "${NAMES[@]}"; do
        use "$n"
        tmux_stop
    done
    for n in "${NAMES[@]}"; do
        ip netns del "coild-$n-$$" 2>/dev/null
    done
    ip netns del "$NS_BR" 2>/dev/null
    rm -rf "$ROOT"
}
trap stop_all EXIT

# The bridge in a namespace of its own, and each program's namespace on it: 10.214.0.1 and up.
ip netns add "$NS_BR" || { echo "SKIP: cannot make a network namespace"; exit 77; }
ip -n "$NS_BR" link add br0 type bridge || fail "cannot make a bridge"
ip -n "$NS_BR" link set br0 up
i=0
for n in "${NAMES[@]}"; do
    i=$((i + 1))
    NS[$n]=coild-$n-$$
    ip netns add "${NS[$n]}" || fail "cannot make a network namespace"
    ip -n "$NS_BR" link add "p$i" type veth peer name eth0 netns "${NS[$n]}" ||
        fail "cannot make a veth pair"
    ip -n "$NS_BR" link set "p$i" master br0 up
    ip -n "${NS[$n]}" addr add "10.214.0.$i/24" brd + dev eth0
    ip -n "${NS[$n]}" link set lo up
    ip -n "${NS[$n]}" link set eth0 up
    cp -r "$1"/. "$ROOT/$n"
    # Three snakes, one of them a computer player: a watching host has two seats to give.
    sed -i -e '3s/.*/3\r/' -e '4s/.*/1\r/' "$ROOT/$n/coil.cfg"
done
in_ns() {
    local n=$1
    shift
    start "$n" ip netns exec "${NS[$n]}" "$@"
}

in_ns h1 ./coiltxt --host $PORT --name first --watch
tmux_wait_for "MAIN MENU" 20 || fail "no main menu on the first host"

# One host answers: the client joins it at once.
in_ns a ./coiltxt --join --name alice
tmux_wait_for "Network game of first at 10.214.0.1:$PORT" 20 ||
    fail "the client did not find and join the one host"

# Two hosts answer: both listed, the second picked by its number.
in_ns h2 ./coiltxt --host $PORT --name second --watch
tmux_wait_for "MAIN MENU" 20 || fail "no main menu on the second host"
in_ns b ./coiltxt --join ":$PORT" --name bob
tmux_wait_for "Join which host (1-2)?" 20 || fail "the client did not list two hosts"
for want in "first at 10.214.0.1:$PORT, coiltxt" "second at 10.214.0.2:$PORT, coiltxt"; do
    _tmux_screen_has "$want" || fail "the list lacks \"$want\": $(tmux_screen)"
done
# alice holds one of the first host's two seats, and the second has both.
tmux_screen | grep -q "first at .*, 1 free seat$" || fail "the first host's seats: $(tmux_screen)"
tmux_screen | grep -q "second at .*, 2 free seats$" || fail "the second host's seats: $(tmux_screen)"
line=$(tmux_screen | grep -o "^[12]\. second at" | cut -c1)
tmux_type "$line"
tmux_keys Enter
tmux_wait_for "Network game of second at 10.214.0.2:$PORT" 20 ||
    fail "the client did not join the host picked"

# Nothing answers on another port: said, status 1.
in_ns c ./coiltxt --join :7399 --name carol
status=$(tmux_wait_exit 20) || fail "the client that found nothing did not end"
[ "$status" = 1 ] || fail "status $status when no host answered"
tmux_wait_for "no host answered on the local network (UDP port 7399)" ||
    fail "the client did not say that no host answered: $(tmux_screen)"

for n in a b; do
    use "$n"
    tmux_keys Escape
    status=$(tmux_wait_exit 20) || fail "client $n did not leave"
done
for n in h1 h2; do
    use "$n"
    tmux_keys 9
    status=$(tmux_wait_exit 20) || fail "host $n did not end"
    [ "$status" = 0 ] || fail "host $n exit status $status"
done
echo PASS
exit 0
