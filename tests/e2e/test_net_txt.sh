#!/bin/bash
# Network play of coiltxt over loopback: a host and two clients, each in a terminal of its own
# (tmux). The host only hosts (--watch): the first client takes the one human seat, the second
# watches. The seated client's
# keys steer its snake, the host's keyboard cannot press that seat's keys, the watcher's keys
# go nowhere; the paused arena and the end screen are the same on all three screens, both
# clients keep the host's recording byte for byte, and each replays it to the same end screen.
# The host ending lets the clients end with status 0; a host killed mid-game ends its client
# with status 1 and "the host has gone", its terminal restored.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_net.sh"

ROOT=$(mktemp -d)
PORT=$((20000 + $$ % 20000))
SOCK_BASE="coil-e2e-net-$$"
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
    local s
    use h
    s=$(net_screen)
    use a
    [ "$(net_screen)" = "$s" ] || return 1
    use b
    [ "$(net_screen)" = "$s" ]
}

# wait_re REGEX: waits until the screen in use has a line that matches the regular expression.
_has_re() { tmux_screen | grep -qE -- "$1"; }
wait_re() { tmux_poll 10 _has_re "$1"; }

start h ./coiltxt --host 127.0.0.1:$PORT --name hoster --watch
tmux_wait_for "MAIN MENU" || fail "no main menu on the host"
start a ./coiltxt --join 127.0.0.1:$PORT --name alice
tmux_wait_for "Waiting for the host" || fail "the first client shows no waiting screen"
tmux_wait_for "hoster" || fail "the waiting screen does not name the host"
start b ./coiltxt --join 127.0.0.1:$PORT --name bob
tmux_wait_for "Waiting for the host" || fail "the second client shows no waiting screen"
# Before the game both clients see the waiting room: who is there and the seats to come.
wait_re "alice +127\.0\.0\.1:[0-9]+ +player 3 \(red\)" || fail "bob's waiting screen does not seat alice"
tmux_wait_for "you: watching the next game" || fail "bob's waiting screen does not say it watches"
use a
tmux_wait_for "you: player 3 (red) in the next game" || fail "alice's waiting screen has no seat"

# The host's waiting room lists both connections with their seats.
use h
tmux_keys l
wait_re "alice +127\.0\.0\.1:[0-9]+ +player 3 \(red\)" || fail "the host's waiting room does not seat alice"
wait_re "bob +127\.0\.0\.1:[0-9]+ +watching" || fail "the host's waiting room does not list bob watching"
tmux_keys x
tmux_wait_for "MAIN MENU" || fail "a key does not leave the host's waiting room"
tmux_keys 1
for n in h a b; do
    use "$n"
    tmux_wait_row 1 "^┌─*┐$" || fail "no arena on $n"
done
# The host's keys of the remote seat are not pressed; the watcher's go nowhere. The seated
# client's first key ends the wait at the start.
use h
tmux_keys k k
use b
tmux_keys i i
use a
tmux_keys j
use h
first=$(tmux_screen)
changed() { [ "$(tmux_screen)" != "$first" ]; }
tmux_poll 10 changed || fail "the game did not start"
use a
wait_re "you: player 3$" || fail "alice's screen does not say which player she is"
use b
wait_re "you: watching$" || fail "bob's screen does not say that he watches"
use a
tmux_keys l
use a
tmux_keys p
tmux_poll 10 same_screens || fail "the arena paused by the client differs between the screens"
use h
paused1=$(tmux_screen)
# The host resumes; later the host pauses again, and the screens agree again.
tmux_keys p
changed1() { [ "$(tmux_screen)" != "$paused1" ]; }
tmux_poll 10 changed1 || fail "the host's p did not resume"
use a
tmux_keys i
use h
tmux_keys p
tmux_poll 10 same_screens || fail "the arena paused by the host differs between the screens"
use h
tmux_keys Escape
for n in h a b; do
    use "$n"
    tmux_wait_for "Press Enter" || fail "no end screen on $n"
done
tmux_poll 10 same_screens || fail "the end screens differ"
use a
tmux_wait_for "Press Enter to wait for the host's next game" ||
    fail "the client's end screen does not say what Enter does there"
use h
played=$(tmux_screen)
for n in a b; do
    cmp -s "$ROOT/h/last.rec" "$ROOT/$n/last.rec" || fail "the last.rec of $n differs from the host's"
done
keys=$(stream_keys "$ROOT/h/last.rec")
grep -qx 6a <<<"$keys" || fail "the seated client's j is not in the recording"
grep -qx 6c <<<"$keys" || fail "the seated client's l is not in the recording"
! grep -qx 6b <<<"$keys" || fail "the host's keyboard pressed the remote seat's k"

# The host quits: both clients end with status 0 and give the terminal back.
use h
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "the host is not back at its menu"
tmux_keys 9
status=$(tmux_wait_exit) || fail "the host did not end"
[ "$status" = 0 ] || fail "host exit status $status"
for n in a b; do
    use "$n"
    status=$(tmux_wait_exit 10) || fail "client $n did not end after the host"
    [ "$status" = 0 ] || fail "client $n exit status $status after the host ended"
    tmux_terminal_restored || fail "client $n did not give the terminal back"
done

# Each recording replays to the same end screen, but for its last line (Enter ends a replay).
but_enter() { grep -v "Press Enter"; }
for n in h a b; do
    start "$n" ./coiltxt --replay last.rec
    tmux_wait_for "Press Enter to end the program" 60 ||
        fail "the replay of $n did not reach its end screen"
    [ "$(tmux_screen | but_enter)" = "$(but_enter <<<"$played")" ] ||
        fail "the replay of $n ended differently"
    tmux_keys Enter
    tmux_wait_exit >/dev/null || fail "no exit after the replay of $n"
done

# A host that plays keeps its snake: the one human seat stays its keyboard's, the client
# watches, and the keys page says how to make room. Killed in the middle of a game, the host
# leaves its client to say so and end with status 1.
start h ./coiltxt --host 127.0.0.1:$PORT
tmux_wait_for "MAIN MENU" || fail "no main menu on the second host"
start a ./coiltxt --join 127.0.0.1:$PORT --name carol
tmux_wait_for "Waiting for the host" || fail "no waiting screen at the second join"
use h
tmux_keys 6
tmux_wait_for "Player 3  keyboard" || fail "the host's keyboard lost its one human seat"
tmux_wait_for "watching: carol (more snakes or fewer computer players seat them)" ||
    fail "the keys page does not say who watches and how to seat them"
tmux_keys 9
tmux_wait_for "MAIN MENU" || fail "no way back from the keys page"
tmux_keys 1
use a
tmux_wait_row 1 "^┌─*┐$" || fail "no arena on the client of the second host"
use h
kill -KILL "$(tmux_pid)"
use a
# Its screen says so until a key.
tmux_wait_for "A key ends the program." 10 || fail "the client did not end after its host was killed"
tmux_wait_for "the host has gone" 1 || fail "the client's screen does not say that the host has gone"
tmux_keys x
status=$(tmux_wait_exit 10) || fail "the client did not end after its host was killed"
[ "$status" = 1 ] || fail "client exit status $status after its host was killed"
tmux_terminal_restored || fail "the client did not give the terminal back"
tmux_wait_for "the host has gone" || fail "the client did not say that the host has gone"
exit 0
