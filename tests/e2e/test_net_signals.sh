#!/bin/bash
# A host that ends in the middle of a game by a signal, over loopback: a coiltxt host and a
# coiltxt client, each in a terminal of its own (tmux). For SIGHUP (its terminal closed) and
# SIGTERM, the host saves the game under way as last.rec, sends its end to the client before
# it exits (with 128 + the signal), and the client keeps the same last.rec, byte for byte, and
# ends with status 0. A coilgfx host (on a virtual X server) does the same when its window is
# closed or it gets SIGTERM: its headless client (netpeer) is sent the game's end, then the
# reason "the host ended".
# $1: the game folder (netpeer is in the build folder above it).
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_x.sh"
. "$(dirname "$0")/lib_net.sh"
PEER=$(cd "$1/.." && pwd)/netpeer
[ -x "$PEER" ] || fail "no netpeer beside the game folder"

ROOT=$(mktemp -d)
PORT=$((20000 + $$ % 20000))
SOCK_BASE="coil-e2e-netsig-$$"
declare -A DIRS=()

stop_all() {
    for n in h a; do
        use "$n"
        tmux_stop
    done
    [ -n "${GFX-}" ] && kill "$GFX" 2>/dev/null
    x_stop
    rm -rf "$ROOT"
}
trap stop_all EXIT

for sig in HUP TERM; do
    for n in h a; do
        rm -rf "${ROOT:?}/$n"
        cp -r "$1"/. "$ROOT/$n"
        # 20 ticks a second; three snakes, two of them computer players: the client's seat is
        # player 3 (keys i j l k).
        sed -i -e '1s/.*/20\r/' -e '3s/.*/3\r/' -e '4s/.*/2\r/' "$ROOT/$n/coil.cfg"
    done
    # The client's recording of an earlier game, which must not stay.
    printf 'an earlier game' >"$ROOT/a/last.rec"
    start h ./coiltxt --host 127.0.0.1:$PORT --watch
    tmux_wait_for "MAIN MENU" || fail "$sig: no main menu on the host"
    start a ./coiltxt --join 127.0.0.1:$PORT
    tmux_wait_for "Waiting for the host" || fail "$sig: no waiting screen on the client"
    use h
    tmux_keys 1
    for n in h a; do
        use "$n"
        tmux_wait_row 1 "^┌─*┐$" || fail "$sig: no arena on $n"
    done
    # The client's key ends the wait at the start; the game runs a while.
    use a
    tmux_keys j
    use h
    first=$(tmux_screen)
    changed() { [ "$(tmux_screen)" != "$first" ]; }
    tmux_poll 10 changed || fail "$sig: the game did not start"
    use a
    tmux_keys l
    use h
    kill -s "$sig" "$(tmux_pid)"
    status=$(tmux_wait_exit 10) || fail "$sig: the host did not end"
    want=$((128 + $(kill -l "$sig")))
    [ "$status" = "$want" ] || fail "$sig: host exit status $status, want $want"
    use a
    status=$(tmux_wait_exit 10) || fail "$sig: the client did not end after its host"
    [ "$status" = 0 ] || fail "$sig: client exit status $status"
    tmux_wait_for "the host has ended the game" || fail "$sig: the client does not say why"
    [ -s "$ROOT/h/last.rec" ] || fail "$sig: the host saved no last.rec"
    cmp "$ROOT/h/last.rec" "$ROOT/a/last.rec" || fail "$sig: the client's last.rec differs"
    echo "ok   $sig: both keep the same last.rec"
done

x_start 640x480
trap stop_all EXIT
for how in close TERM; do
    rm -rf "${ROOT:?}/g"
    cp -r "$1"/. "$ROOT/g"
    sed -i -e '1s/.*/20\r/' -e '3s/.*/3\r/' -e '4s/.*/2\r/' "$ROOT/g/coil.cfg"
    (cd "$ROOT/g" && exec ./coilgfx --host 127.0.0.1:$PORT --watch 2>stderr) &
    GFX=$!
    x_wait_window coilgfx >/dev/null
    x_focus
    x_wait_pixel 8 10 '#FFFFFF'
    "$PEER" watch 127.0.0.1:$PORT --seconds 20 --program gfx >"$ROOT/peer" 2>"$ROOT/peer.err" &
    WATCHER=$!
    welcomed() { grep -qx welcomed "$ROOT/peer.err"; }
    x_poll 5 welcomed || x_fail "$how: the client was not greeted"
    x_key 1
    x_wait_pixel 4 4 '#555555'
    if [ "$how" = close ]; then x_close; else kill -s "$how" "$GFX"; fi
    x_wait_exit "$GFX"
    GFX=
    want=0
    [ "$how" = close ] || want=$((128 + $(kill -l "$how")))
    [ "$X_STATUS" = "$want" ] || x_fail "$how: host exit status $X_STATUS, want $want"
    wait "$WATCHER"
    cat "$ROOT/peer"
    grep -q " ends=1 " "$ROOT/peer" || x_fail "$how: the client was not sent the game's end"
    grep -q " reason=1 " "$ROOT/peer" || x_fail "$how: the client was not told that the host ended"
    [ -s "$ROOT/g/last.rec" ] || x_fail "$how: the coilgfx host saved no last.rec"
    echo "ok   coilgfx $how: its client is sent the game's end"
done
exit 0
