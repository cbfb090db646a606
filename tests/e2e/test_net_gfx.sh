#!/bin/bash
# Network play of coilgfx over loopback, each program on a virtual X server of its own of
# 800 x 600, where its window covers the screen: the host plays at 800 x 600 with cells of 10
# pixels, its client's own settings say 640 x 480 and 8 (shown scaled to the screen). The
# client plays the host's game at the host's resolution and cell size: the arena paused by the
# host, then by the client, is the same picture pixel for pixel on both screens, and so is the
# end screen. The host ending lets the client end with status 0; both keep the same recording,
# and the client's settings file still holds its own resolution.
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"
. "$(dirname "$0")/lib_net.sh"

WORK=$(mktemp -d)
PORT=$((20000 + ($$ + 104729) % 20000))
declare -A SERVER=() DISP=() SERVER_DIR=() PROG=() WIN=()
stop_all() {
    local n
    for n in h c; do
        [ -n "${PROG[$n]-}" ] && kill "${PROG[$n]}" 2>/dev/null
        [ -n "${SERVER[$n]-}" ] && kill "${SERVER[$n]}" 2>/dev/null
        [ -n "${SERVER_DIR[$n]-}" ] && rm -rf "${SERVER_DIR[$n]}"
    done
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap stop_all EXIT

# A virtual screen for one program, kept beside the other's.
server() {
    X_PID=
    X_DIR=
    x_server "$2" || x_fail "$X_ERROR"
    SERVER[$1]=$X_PID
    SERVER_DIR[$1]=$X_DIR
    DISP[$1]=$DISPLAY
    X_PID=
    X_DIR=
}
# use NAME: the X functions act on that program's screen and window from now on.
use() {
    export DISPLAY=${DISP[$1]}
    X_WINDOW=${WIN[$1]-}
}
# run NAME ARGUMENT...: coilgfx in NAME's folder on NAME's screen, its window focused.
run() {
    local n=$1
    shift
    use "$n"
    (cd "$WORK/$n" && exec ./coilgfx "$@" 2>stderr) &
    PROG[$n]=$!
    x_wait_window coilgfx >/dev/null
    WIN[$n]=$X_WINDOW
    x_focus
}
# The screen's picture.
# The client's window says which player it is at the end of the scores' row (x from 505, the
# last 11 rows of an 800 x 600 screen), where the host's says nothing: the shots leave it out.
shot() {
    use "$1"
    x_shot "$2" && mogrify -fill black -draw "rectangle 505,588 799,599" "$2"
}
same_pictures() {
    shot h "$WORK/h.png" && shot c "$WORK/c.png" &&
        [ "$(compare -metric AE "$WORK/h.png" "$WORK/c.png" null: 2>&1)" = 0 ]
}
# The end screens differ only in their last line, which says what Enter does there: the
# client's waits for the host's next game. What differs lies in one line of text below the
# players' results.
same_but_last_line() {
    shot h "$WORK/h.png" && shot c "$WORK/c.png" || return 1
    local box h y
    box=$(compare "$WORK/h.png" "$WORK/c.png" -compose src -lowlight-color black \
        -highlight-color white png:- 2>/dev/null | convert - -trim -format '%h %Y' info:)
    read -r h y <<<"$box"
    [ "${h:-99}" -le 16 ] && [ "${y:-0}" -ge 24 ]
}

for n in h c; do
    cp -r "$GAME"/. "$WORK/$n"
    # 20 ticks a second; three snakes, two of them computer players: the human seat is
    # player 3 (keys i j l k).
    sed -i -e '1s/.*/20\r/' -e '2s/.*/50\r/' -e '3s/.*/3\r/' -e '4s/.*/2\r/' "$WORK/$n/coil.cfg"
done
# The host's screen mode and cell size: 800 x 600, 10 pixels; the client's 640 x 480, 8.
sed -i -e '6s/.*/10\r/' -e '18s/.*/2\r/' "$WORK/h/coil.cfg"
sed -i -e '6s/.*/8\r/' -e '18s/.*/1\r/' "$WORK/c/coil.cfg"

server h 800x600
server c 800x600
run h --host 127.0.0.1:$PORT --name hoster --watch
x_wait_pixel 9 460 '#FFFFFF'
run c --join 127.0.0.1:$PORT --name carol
# The waiting screen's first line.
x_poll "$X_TIMEOUT" eval '[ -n "$(x_where_now "#FFFFFF")" ]' || x_fail "no waiting screen on the client"

use h
x_key 1
# The client's key counts once its game has started: its arena (the walls) is drawn.
use c
x_poll "$X_TIMEOUT" eval '[ -n "$(x_where_now "#555555")" ]' || x_fail "no arena on the client"
x_key j
use h
x_shot_now
before=$(x_where '#AA00AA')
x_poll "$X_TIMEOUT" x_moved '#AA00AA' "$before" || x_fail "the game did not go on"
x_key p
x_poll "$X_TIMEOUT" same_pictures || x_fail "the arena paused by the host differs between the windows"
cp "$WORK/h.png" "${COIL_SHOTS:-$WORK}/net_paused_host.png" 2>/dev/null
use h
x_key p
use c
x_key l
use c
x_shot_now
before=$(x_where '#AA00AA')
x_poll "$X_TIMEOUT" x_moved '#AA00AA' "$before" || x_fail "the game did not go on for the client"
x_key p
x_poll "$X_TIMEOUT" same_pictures || x_fail "the arena paused by the client differs between the windows"
use h
x_key Escape
x_wait_pixel 9 460 '#FFFFFF'
use c
x_wait_pixel 9 460 '#FFFFFF'
x_poll "$X_TIMEOUT" same_but_last_line || x_fail "the end screens differ"
cmp -s "$WORK/h/last.rec" "$WORK/c/last.rec" || x_fail "the client's last.rec differs from the host's"
stream_keys "$WORK/h/last.rec" | grep -qx 6a || x_fail "the client's j is not in the recording"
use h
x_key Return
x_wait_pixel 8 10 "#FFFFFF"
x_key 9
x_wait_exit "${PROG[h]}"
[ "$X_STATUS" -eq 0 ] || x_fail "the host ended with $X_STATUS: $(cat "$WORK/h/stderr")"
PROG[h]=
x_wait_exit "${PROG[c]}"
[ "$X_STATUS" -eq 0 ] || x_fail "the client ended with $X_STATUS: $(cat "$WORK/c/stderr")"
PROG[c]=
# The client's own settings are untouched by the host's.
[ "$(sed -n 18p "$WORK/c/coil.cfg" | tr -d '\r')" = 1 ] || x_fail "the client's settings were written"
echo "PASS"
