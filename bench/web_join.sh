#!/bin/bash
# Rows of bench/run.sh's table for a browser that joins a coilgfx host on 127.0.0.1: the time to
# join and to the first picture of the host's game, and the bytes each way per second at 20 and
# 128 ticks a second (bench/web_join_bench.mjs). Prints the rows on stdout; without the browser
# build or chromium, one row that says so.
#   bench/web_join.sh [BUILD-DIR]
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
. "$ROOT/tests/e2e/lib_x.sh"

echo "# A browser joins a coilgfx host over loopback (chromium, three snakes, two computer players)"
if [ ! -f "$BUILD/game/site/coilweb.wasm" ] || [ ! -x /usr/bin/chromium ]; then
    echo "browser client|-|||skipped|no browser build (make web) or no chromium"
    exit 0
fi
x_game "$BUILD/game"
for rate in 20 128; do
    sed -i -e "1s/.*/$rate\r/" -e '2s/.*/50\r/' -e '3s/.*/3\r/' -e '4s/.*/2\r/' -e '5s/.*/0\r/' coil.cfg
    PORT=$((20000 + ($$ + rate) % 20000))
    x_coilgfx --host 127.0.0.1:$PORT --name bench >&2
    node "$ROOT/bench/web_join_bench.mjs" "http://127.0.0.1:$PORT/" "$rate" 10 ||
        echo "browser client, $rate ticks/s|-|||MISS|the measurement failed"
    x_wait_pixel 8 10 '#FFFFFF' >&2
    x_key 9
    x_wait_exit "$PID" >&2
done
