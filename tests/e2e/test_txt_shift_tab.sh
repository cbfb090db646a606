#!/bin/bash
# Shift-Tab in coiltxt is the PC's extended key 0, 15, as in coilgfx: a player whose up key is
# that code (a hand-edited settings file) turns up with Shift-Tab.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"

GAME=$(mktemp -d)
trap 'tmux_stop; rm -rf "$GAME"' EXIT
cp -r "$1"/. "$GAME"

# One human player, 2 ticks a second, no walls but the open border, up key code 15.
sed -i -e '1s/.*/2\r/' -e '2s/.*/500\r/' -e '3s/.*/1\r/' -e '4s/.*/0\r/' -e '5s/.*/0\r/' \
    -e '7s/.*/\x0fads\r/' -e '13s/.*/0\r/' -e '17s/.*/1\r/' "$GAME/coil.cfg"
printf '0\r\n0\r\n' >"$GAME/walls.txt"

# The rows of snake 1's blocks: "head ROW" (bright magenta) and "body ROW" (magenta), one a line.
rows() {
    tmux_screen_colors | python3 -c '
import re, sys
fg = None
for n, line in enumerate(sys.stdin, 1):
    for m in re.finditer(r"\x1b\[([0-9;]*)m|(.)", line):
        if m.group(1) is not None:
            for code in m.group(1).split(";"):
                if code in ("", "0", "39"):
                    fg = None
                elif 30 <= int(code) <= 37 or 90 <= int(code) <= 97:
                    fg = int(code)
        elif m.group(2) == "\u2588" and fg in (95, 35):
            print("head" if fg == 95 else "body", n)
'
}
drawn() { rows | grep -q head && rows | grep -q body; }
# The head has left the rows of the body: the snake turned.
turned() {
    local r head
    r=$(rows)
    head=$(echo "$r" | sed -n 's/^head //p' | head -n 1)
    [ -n "$head" ] && echo "$r" | grep -q '^body' && ! echo "$r" | grep -qx "body $head"
}

tmux_start tmux-256color "$GAME" ./coiltxt
tmux_wait_for "MAIN MENU" || fail "no main menu"
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" || fail "no arena frame"
tmux_poll 10 drawn || fail "the snake was not drawn"
tmux_keys BTab
tmux_poll 5 turned || fail "Shift-Tab did not turn the snake up ($(rows | tr '\n' ' '))"
tmux_keys Escape
tmux_wait_gone "└" || fail "the game did not end"
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "not back at the menu"
tmux_keys 9
status=$(tmux_wait_exit) || fail "no exit after 9"
[ "$status" = 0 ] || fail "exit status $status"
echo "PASS"
