#!/bin/bash
# A browser joins a coilgfx host over loopback: the host under a virtual X server serves the
# browser build on its port, chromium opens http://127.0.0.1:PORT/ and the page joins at once;
# the host starts a game, the page's keys steer its seat (player 3), and at the end the page's
# own last.rec holds the host's recording byte for byte, with the page's keys in it and none
# of the host's keyboard; the host quits and the page says the game has ended. A host killed
# while a page waits: the page says the host has gone. Skipped (77) where the browser build or
# the browser is missing. A host with a join key seats the page of its link only.
# $1: the game folder.
set -u
GAME=$1
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib_x.sh"
. "$HERE/lib_net.sh"

[ -f "$GAME/site/coilweb.wasm" ] || {
    echo "SKIP: no browser build in $GAME/site (make web)"
    exit 77
}
[ -x /usr/bin/chromium ] && [ -d "$HERE/../web/node_modules/puppeteer-core" ] || {
    echo "SKIP: no chromium or puppeteer-core"
    exit 77
}

x_game "$GAME"
PORT=$((20000 + $$ % 20000))
# 20 ticks a second; three snakes, two of them computer players: the human seat is player 3.
sed -i -e '1s/.*/20\r/' -e '2s/.*/50\r/' -e '3s/.*/3\r/' -e '4s/.*/2\r/' -e '5s/.*/0\r/' coil.cfg

x_coilgfx --host 127.0.0.1:$PORT --name hoster --watch
X_LIB="$HERE/lib_x.sh" node "$HERE/../web/join_test.mjs" "http://127.0.0.1:$PORT/" page.rec ||
    x_fail "the browser's game failed; the host said: $(cat stderr)"
x_wait_exit "$PID"
[ "$X_STATUS" -eq 0 ] || x_fail "the host ended with $X_STATUS: $(cat stderr)"
cmp -s last.rec page.rec || x_fail "the page's last.rec differs from the host's"
keys=$(stream_keys last.rec)
grep -qx 6a <<<"$keys" || x_fail "the page's j is not in the recording"
grep -qx 6c <<<"$keys" || x_fail "the page's l is not in the recording"
grep -qx 69 <<<"$keys" || x_fail "the reloaded page's i is not in the recording"

x_coilgfx --host 127.0.0.1:$PORT --name hoster --watch
X_LIB="$HERE/lib_x.sh" node "$HERE/../web/join_test.mjs" "http://127.0.0.1:$PORT/" - "$PID" ||
    x_fail "the page did not see its host go"

# With a join key (one that the link must spell with escapes): the link the host shows for
# browsers seats the page, no other page plays.
x_coilgfx --host 127.0.0.1:$PORT --name hoster --watch --key 'open%sesame/42#x&y=+' >shown
link=$(sed -n 's/^  \(http:.*\)$/\1/p' shown)
[ "$link" = "http://127.0.0.1:$PORT/#key=open%25sesame%2F42%23x%26y%3D%2B" ] ||
    x_fail "the host showed the link \"$link\": $(cat shown)"
COIL_LINK=$link X_LIB="$HERE/lib_x.sh" node "$HERE/../web/join_test.mjs" \
    "http://127.0.0.1:$PORT/" - || x_fail "the page of the host's link did not play"
x_wait_exit "$PID"
[ "$X_STATUS" -eq 0 ] || x_fail "the host with a key ended with $X_STATUS: $(cat stderr)"
echo PASS
