#!/bin/bash
# Network play of coiltxt over loopback, joining and coming back during a game: a host and
# its seated client (player 3, alice) play; a second client (bob) joins in the middle of the
# game, catches up and shows the same paused arena as the others; alice is killed with SIGKILL,
# starts again in her game folder, comes back with the reconnect token kept there and steers
# her snake again, which the host's keyboard could not steer while she was away; bob leaves
# and joins again while the game is held, and shows the same held arena. No screen ever
# disagrees: every client keeps the host's recording byte for byte, no one keeps a recording
# of a disagreement, and every client ends with status 0. The host's keys page names the
# remote player who drives player 3.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_net.sh"

ROOT=$(mktemp -d)
PORT=$((20000 + ($$ + 7919) % 20000))
SOCK_BASE="coil-e2e-join-$$"
declare -A DIRS=()

stop_all() {
    for n in h a b; do
        use "$n"
        tmux_stop
    done
    rm -rf "$ROOT"
}
trap stop_all EXIT

for n in h a b; do
    cp -r "$1"/. "$ROOT/$n"
    # 20 ticks a second; three snakes, two of them computer players: the human seat is
    # player 3 (keys i j l k).
    sed -i -e '1s/.*/20\r/' -e '2s/.*/50\r/' -e '3s/.*/3\r/' -e '4s/.*/2\r/' "$ROOT/$n/coil.cfg"
done

same_screens() {
    local s n
    use h
    s=$(net_screen)
    for n in "$@"; do
        use "$n"
        [ "$(net_screen)" = "$s" ] || return 1
    done
}
# The screen of every program named shows the text.
all_show() {
    local text=$1 n
    shift
    for n in "$@"; do
        use "$n"
        tmux_screen | grep -qF -- "$text" || return 1
    done
}

start h ./coiltxt --host 127.0.0.1:$PORT --name hoster --watch
tmux_wait_for "MAIN MENU" || fail "no main menu on the host"
start a ./coiltxt --join 127.0.0.1:$PORT --name alice
tmux_wait_for "Waiting for the host" || fail "alice shows no waiting screen"
[ -s "$ROOT/a/net.token" ] || fail "alice keeps no reconnect token"
grep -qE "^127\.0\.0\.1:$PORT [0-9a-f]{16}$" "$ROOT/a/net.token" ||
    fail "the token file does not name its host and token: $(cat "$ROOT/a/net.token")"

use h
tmux_keys 1
use a
tmux_wait_row 1 "^┌─*┐$" || fail "no arena on alice's screen"
tmux_keys j
use h
first=$(tmux_screen)
changed() { [ "$(tmux_screen)" != "$first" ]; }
tmux_poll 10 changed || fail "the game did not start"

# Bob joins the game under way and catches up: the host's pause shows the same arena on all
# three screens, with who paused beside the scores.
start b ./coiltxt --join 127.0.0.1:$PORT --name bob
tmux_wait_row 1 "^┌─*┐$" || fail "the late joiner shows no arena"
use a
tmux_keys l
use h
tmux_keys p
tmux_poll 15 same_screens a b || fail "the late joiner's paused arena differs from the host's"
all_show "paused by hoster" h a b || fail "the screens do not say that the host paused"
use h
paused1=$(tmux_screen)
tmux_keys p
changed1() { [ "$(tmux_screen)" != "$paused1" ]; }
tmux_poll 10 changed1 || fail "the host's p did not resume"
tmux_wait_gone "paused by" || fail "the note of the pause stays after the game goes on"

# Alice is killed and comes back with her token: her keys steer player 3 again at once.
use a
kill -KILL "$(tmux_pid)"
status=$(tmux_wait_exit 10) || fail "alice did not die"
# While she is away her snake goes on unsteered: the host's keyboard cannot press her keys.
use h
tmux_keys i i
tmux_wait_read || fail "the host did not read its keys"
start a ./coiltxt --join 127.0.0.1:$PORT --name alice
tmux_wait_row 1 "^┌─*┐$" 15 || fail "alice did not come back into the game"
tmux_keys k
# A p of hers is taken only from a seated player.
tmux_keys p
tmux_poll 15 same_screens a b || fail "the arena paused by alice after her return differs"
all_show "paused by alice" h a b || fail "the screens do not say that alice paused"
# Bob leaves with Esc and joins again while the game is held: he catches up to the same held
# arena, and is told who holds it.
use b
tmux_keys Escape
status=$(tmux_wait_exit 10) || fail "bob did not leave"
[ "$status" = 0 ] || fail "bob left with status $status"
start b ./coiltxt --join 127.0.0.1:$PORT --name bob
tmux_wait_row 1 "^┌─*┐$" 15 || fail "bob did not come back into the game"
tmux_poll 15 same_screens a b || fail "the held arena differs for a joiner during the hold"

use h
tmux_keys Escape
for n in h a b; do
    use "$n"
    tmux_wait_for "Press Enter" || fail "no end screen on $n"
done
tmux_poll 10 same_screens a b || fail "the end screens differ"
for n in a b; do
    cmp -s "$ROOT/h/last.rec" "$ROOT/$n/last.rec" || fail "the last.rec of $n differs from the host's"
done
for n in h a b; do
    [ ! -e "$ROOT/$n/disagree.rec" ] || fail "$n kept the recording of a disagreement"
done
# The k she pressed after her return is in the host's recording: her seat was hers again.
keys=$(stream_keys "$ROOT/h/last.rec")
grep -qx 6b <<<"$keys" || fail "alice's k after her return is not in the recording"
! grep -qx 69 <<<"$keys" || fail "the host's keyboard pressed alice's i while she was away"

# The host's keys page names the remote player of player 3 and where she plays from.
use h
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "the host is not back at its menu"
tmux_keys 6
tmux_wait_for "remote: alice 127.0.0.1:" || fail "the keys page does not name the remote player"
tmux_keys 9
tmux_wait_for "MAIN MENU" || fail "the keys page did not go back to the menu"
tmux_keys 9
status=$(tmux_wait_exit) || fail "the host did not end"
[ "$status" = 0 ] || fail "host exit status $status"
for n in a b; do
    use "$n"
    status=$(tmux_wait_exit 10) || fail "client $n did not end after the host"
    [ "$status" = 0 ] || fail "client $n exit status $status"
    tmux_terminal_restored || fail "client $n did not give the terminal back"
done
exit 0
