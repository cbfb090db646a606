#!/bin/bash
# A host whose disk takes longer to flush a file than a network peer waits for an answer: every
# fsync of the host is held up for 7 s (strace's fault injection), beyond ENet's timeout, while
# it writes its settings at each game's start and last.rec at each game's end. Its client stays
# connected through all of them, keeps its seat, and steers its snake in the next game; both keep
# the same last.rec of it.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_net.sh"
command -v strace >/dev/null || fail "strace is not installed"

ROOT=$(mktemp -d)
PORT=$((20000 + $$ % 20000))
SOCK_BASE="coil-e2e-netsave-$$"
declare -A DIRS=()

stop_all() {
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

# Two saves of 7 s each (the file, then its folder) at every game's start and end.
SAVE=40
start h strace -f -qq -o /dev/null -e inject=fsync:delay_enter=7000000 \
    ./coiltxt --host 127.0.0.1:$PORT --name hoster
tmux_wait_for "MAIN MENU" 20 || fail "no main menu on the host"
start a ./coiltxt --join 127.0.0.1:$PORT --name alice
tmux_wait_for "Waiting for the host" 20 || fail "the client shows no waiting screen"

client_on() {
    use a
    ! _tmux_ended || fail "the client ended during the host's save"
}

# game KEYS...: the host starts a game through its slow settings save, the client presses
# KEYS in it, the host ends it with Esc and saves it slowly.
game() {
    use h
    tmux_keys 1
    use a
    tmux_wait_row 1 "^┌─*┐$" $SAVE || fail "no arena on the client after the host's settings save"
    client_on
    local k
    for k in "$@"; do
        tmux_keys "$k"
    done
    use h
    first=$(tmux_screen)
    changed() { [ "$(tmux_screen)" != "$first" ]; }
    tmux_poll 20 changed || fail "the game did not start on the host"
    tmux_keys Escape
    tmux_wait_for "Press Enter" $SAVE || fail "no end screen on the host after its save"
    use a
    tmux_wait_for "Press Enter" 10 || fail "no end screen on the client"
    client_on
    cmp -s "$ROOT/h/last.rec" "$ROOT/a/last.rec" || fail "the client's last.rec differs"
}

game j l
use h
tmux_keys Enter
tmux_wait_for "MAIN MENU" 10 || fail "the host is not back at its menu"
use a
tmux_keys Enter
tmux_wait_for "Waiting for the host" 10 || fail "the client does not wait for the next game"

# The second game: the client is still seated, and its keys are in the host's recording.
game i k
keys=$(stream_keys "$ROOT/h/last.rec")
grep -qx 69 <<<"$keys" || fail "the client's i of the second game is not in the recording"
grep -qx 6b <<<"$keys" || fail "the client's k of the second game is not in the recording"
client_on
tmux_screen | grep -qF "the host has gone" && fail "the client lost the host"
exit 0
