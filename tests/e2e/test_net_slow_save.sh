#!/bin/bash
# A host whose disk takes longer to flush a file than a network peer waits for an answer: every
# fsync of the host is held up for 7 s (strace's fault injection), beyond ENet's timeout, while
# it writes its settings at each game's start and last.rec at each game's end. Its client stays
# connected through all of them, keeps its seat, and steers its snake in the next game; both keep
# the same last.rec of it. Then a client with such a disk: the host starts the next game while
# the client still writes the last one, and the client goes on into it from its end screen.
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
    for n in h a h2 a2; do
        use "$n"
        tmux_stop
    done
    rm -rf "$ROOT"
}
trap stop_all EXIT

for n in h a h2 a2; do
    cp -r "$1"/. "$ROOT/$n"
    # 20 ticks a second; three snakes, two of them computer players: the client's seat is
    # player 3 (keys i j l k).
    sed -i -e '1s/.*/20\r/' -e '2s/.*/50\r/' -e '3s/.*/3\r/' -e '4s/.*/2\r/' "$ROOT/$n/coil.cfg"
done

# Two saves of 7 s each (the file, then its folder) at every game's start and end.
SAVE=40
start h strace -f -qq -o /dev/null -e inject=fsync:delay_enter=7000000 \
    ./coiltxt --host 127.0.0.1:$PORT --name hoster --watch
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

use h
tmux_stop
start h2 ./coiltxt --host 127.0.0.1:$PORT --name hoster --watch
tmux_wait_for "MAIN MENU" 20 || fail "no main menu on the second host"
# The client's first save is its reconnect token, as it joins.
start a2 strace -f -qq -o /dev/null -e inject=fsync:delay_enter=7000000 \
    ./coiltxt --join 127.0.0.1:$PORT --name alice
tmux_wait_for "Waiting for the host" $SAVE || fail "the slow client shows no waiting screen"
use h2
tmux_keys 1
use a2
tmux_wait_row 1 "^┌─*┐$" 20 || fail "no arena on the slow client"
tmux_keys j
use h2
tmux_keys Escape
tmux_wait_for "Press Enter" 20 || fail "no end screen on the second host"
# The next game starts while the client writes last.rec, its last picture of the game standing.
tmux_keys Enter
tmux_wait_for "MAIN MENU" 10 || fail "the second host is not back at its menu"
tmux_keys 1
use a2
tmux_poll 10 tmux_settled || fail "the slow client's picture does not stand while it saves"
saving=$(tmux_screen)
next_game() {
    [ "$(tmux_screen)" != "$saving" ] && _tmux_row_matches 1 "^┌─*┐$" &&
        _tmux_screen_lacks "Press Enter"
}
tmux_poll $SAVE next_game || fail "the slow client did not go on into the next game"
! _tmux_ended || fail "the slow client ended"
tmux_keys i
use h2
second=$(tmux_screen)
moved() { [ "$(tmux_screen)" != "$second" ]; }
tmux_poll 20 moved || fail "the next game does not run on the second host"
tmux_keys Escape
tmux_wait_for "Press Enter" 20 || fail "no end screen of the next game"
grep -qx 69 <<<"$(stream_keys "$ROOT/h2/last.rec")" ||
    fail "the slow client's i is not in the next game's recording"
exit 0
