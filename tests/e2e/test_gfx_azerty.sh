#!/bin/bash
# On a French (AZERTY) keyboard the top row types & é " ' ( - è _ ç à without Shift: coilgfx's
# menus and number prompts take those keys by their place as the digits 1 to 0, while the entry
# of a player's keys keeps the characters the layout types.
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"

x_game "$GAME"
setxkbmap -layout fr || x_fail "setxkbmap cannot set the French layout"

x_coilgfx
# 2 (é), then 3 (") and Enter: three snakes.
x_key eacute
x_key quotedbl Return
# 6 (-): the keys page, which has no title picture where the main menu's stands (230, 245).
x_key minus
x_wait_pixel 230 245 '#000000'
# 1 (&): player 1's keys, entered as the layout types them: é è ç à (ç stands where 9 is).
x_key ampersand
x_key eacute egrave ccedilla agrave
# 9 (ç): back to the main menu, and 9 again (xdotool types it with Shift) quits.
x_key ccedilla
x_quit
[ "$(sed -n 3p coil.cfg | tr -d '\r')" = 3 ] || x_fail "settings hold $(sed -n 3p coil.cfg) snakes"
keys=$(sed -n 7p coil.cfg | tr -d '\r\n' | od -An -tx1 | tr -d ' \n')
# The keys of player 1 in the PC's character set: é 0x82, è 0x8a, ç 0x87, à 0x85.
[ "$keys" = 828a8785 ] || x_fail "player 1's keys are $keys"
echo "PASS"
