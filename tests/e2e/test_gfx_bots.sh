#!/bin/bash
# Four computer players in coilgfx under a virtual X server: after a key resumes the game, all
# four snakes are on the arena and keep moving for a few seconds (a screenshot is kept).
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"

x_game "$GAME"

# Four computer players at 20 ticks a second.
sed -i -e '1s/.*/20\r/' -e '2s/.*/50\r/' -e '3s/.*/4\r/' -e '4s/.*/4\r/' coil.cfg

# Bodies and heads of players 1..4: magenta, green, red, brown and their bright variants.
COLOURS='#AA00AA #00AA00 #AA0000 #AA5500'
all_there() {
    x_shot_now
    for c in $COLOURS; do [ -n "$(x_where "$c")" ] || return 1; done
}
snapshot() { x_shot_now; for c in $COLOURS; do x_where "$c"; done; }

x_coilgfx
x_key 1
x_poll "$X_TIMEOUT" all_there || x_fail "not all four snakes are drawn"
x_key slash
before=$(snapshot)
x_poll "$X_TIMEOUT" eval '[ "$(snapshot)" != "$before" ]' || x_fail "the snakes do not move"
# A few seconds later they are still playing: at least three snakes on the arena.
x_poll 10 eval '[ $(( $(date +%s) - ${start:=$(date +%s)} )) -ge 3 ]'
x_shot_now
n=0
for c in $COLOURS; do [ -n "$(x_where "$c")" ] && n=$((n + 1)); done
[ "$n" -ge 3 ] || x_fail "only $n snakes on the arena after a few seconds"
cp "$WORK/now.png" "${COIL_SHOTS:-$WORK}/bots.png" 2>/dev/null
x_end_game
echo "PASS"
