#!/bin/bash
# Damaged data files in coilgfx's game folder, as a player meets them under a virtual X server.
# A changed page file: the three message lines, then the crash screen of random words after two
# keys, and the end at the third key, with the settings file unchanged. A changed strings file:
# the program ends at once, silently, before any window.
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"

x_game "$GAME"

# One changed character in the main menu's page file.
sed -i '21s/C O I L/C 0 I L/' coilpg0.txt
before=$(md5sum <coil.cfg)
./coilgfx 2>stderr &
PID=$!
x_wait_window coilgfx >/dev/null
x_focus
# The first message line is drawn from the top-left corner: its first character is "O".
x_wait_pixel 1 1 '#FFFFFF'
x_key a
x_key b
# The crash screen piles up random words: count the white pixels until there are many more.
lit() { import -display "$DISPLAY" -window root png:- | convert - -threshold 50% -format '%[fx:int(mean*w*h)]' info:; }
base=$(lit)
x_poll "$X_TIMEOUT" eval "[ \$(lit) -gt $((base + 500)) ]" || x_fail "no crash screen"
x_shot crash.png
kill -0 "$PID" 2>/dev/null || x_fail "the program ended before the third key"
x_key c
x_wait_exit "$PID"
[ "$X_STATUS" -eq 1 ] || x_fail "coilgfx ended with $X_STATUS"
[ "$(md5sum <coil.cfg)" = "$before" ] || x_fail "the settings file was written"

# A changed strings file ends the program at once, with no output and no window.
cp "$GAME"/coilpg0.txt coilpg0.txt
sed -i '18s/MAIN/MAIM/' coilstrs.txt
./coilgfx >stdout 2>stderr &
PID=$!
x_wait_exit "$PID"
[ "$X_STATUS" -eq 1 ] || x_fail "coilgfx ended with $X_STATUS"
[ ! -s stdout ] && [ ! -s stderr ] || x_fail "output on a damaged strings file"
[ "$(md5sum <coil.cfg)" = "$before" ] || x_fail "the settings file was written"
echo "PASS"
