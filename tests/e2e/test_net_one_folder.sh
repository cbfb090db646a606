#!/bin/bash
# Two clients run from one game folder to one host, over loopback: a coiltxt host and two
# coiltxt clients, each in a terminal of its own (tmux), the clients in the same folder. Each
# keeps a reconnect token of its own in the folder's net.token, so neither throws the other out:
# both are in the host's game, in seats of their own. Run again from the same folder, they take
# the same two lines again.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_net.sh"

ROOT=$(mktemp -d)
PORT=$((20000 + $$ % 20000))
SOCK_BASE="coil-e2e-netfolder-$$"
declare -A DIRS=()

stop_all() {
    for n in h a b; do
        use "$n"
        tmux_stop
    done
    rm -rf "$ROOT"
}
trap stop_all EXIT

for n in h c; do
    cp -r "$1"/. "$ROOT/$n"
    # 20 ticks a second; four snakes, two of them computer players: seats 4 and 3 for the
    # clients.
    sed -i -e '1s/.*/20\r/' -e '3s/.*/4\r/' -e '4s/.*/2\r/' "$ROOT/$n/coil.cfg"
done
# join NAME: a client in the shared folder.
join() {
    use "$1"
    TMUX_DIR=""
    tmux_start tmux-256color "$ROOT/c" ./coiltxt --join 127.0.0.1:$PORT --name "$1"
    DIRS[$1]=$TMUX_DIR
    tmux_wait_for "Waiting for the host" || fail "no waiting screen on client $1"
}
start h ./coiltxt --host 127.0.0.1:$PORT --watch
tmux_wait_for "MAIN MENU" || fail "no main menu on the host"
for round in 1 2; do
    join a
    join b
    # Both are the host's: its keys page names each as a remote player.
    use h
    tmux_keys 6
    tmux_wait_for "remote: a " || fail "round $round: the keys page does not name client a"
    tmux_wait_for "remote: b " || fail "round $round: the keys page does not name client b"
    tmux_keys 9
    tmux_wait_for "MAIN MENU" || fail "round $round: the host is not back at its menu"
    tmux_keys 1
    for n in h a b; do
        use "$n"
        tmux_wait_row 1 "^┌─*┐$" || fail "round $round: no arena on $n"
    done
    use h
    tmux_keys Escape
    for n in h a b; do
        use "$n"
        tmux_wait_for "Press Enter" || fail "round $round: no end screen on $n"
    done
    [ "$(wc -l <"$ROOT/c/net.token")" = 2 ] || fail "round $round: net.token: $(cat "$ROOT/c/net.token")"
    for n in a b; do
        use "$n"
        tmux_keys Enter
        tmux_wait_for "Waiting for the host" || fail "round $round: client $n is not waiting"
        tmux_keys Escape
        status=$(tmux_wait_exit 10) || fail "round $round: client $n did not leave"
        [ "$status" = 0 ] || fail "round $round: client $n exit status $status"
    done
    use h
    tmux_keys Enter
    tmux_wait_for "MAIN MENU" || fail "round $round: the host is not back at its menu"
done
use h
tmux_keys 9
status=$(tmux_wait_exit) || fail "the host did not end"
[ "$status" = 0 ] || fail "host exit status $status"
exit 0
