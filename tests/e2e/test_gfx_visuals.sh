#!/bin/bash
# coilgfx draws on every X screen it opens a window on: on a 30-bit and an 8-bit screen (whose
# pixels SDL has no window surface for) the main menu and a game's arena, with all their
# colours, are the very pictures of a 24-bit screen; where no picture can be had (an 8-bit
# screen whose colour map another program holds whole) it says so and ends with status 1 instead of
# opening a blind window.
# $1: the game folder.
set -u
GAME=$1
. "$(dirname "$0")/lib_x.sh"
. "$(dirname "$0")/lib_replay.sh"

x_game "$GAME"
rec_with "$REPLAY_GOLDEN/coilgfx_four_bots_kill.rec" slow.rec fdel=2147483647

# The menu's prompt ">" has a white pixel at (9, 460), the "M" of its first line one at (8, 10).
# The arena, in the colours of walls, snakes, food and scores, is that of a recorded game held
# in its first tick by a delay of 65 s.
shots() {
    local depth=$1
    X_DEPTH=$depth x_start 640x480
    ./coilgfx 2>"$WORK/stderr" &
    PID=$!
    x_wait_window coilgfx >/dev/null
    x_focus
    x_wait_pixel 9 460 '#FFFFFF'
    x_wait_pixel 8 10 '#FFFFFF'
    x_shot "$WORK/menu$depth.png"
    x_key 9
    x_wait_exit "$PID"
    [ "$X_STATUS" -eq 0 ] || x_fail "$depth bits: coilgfx ended with $X_STATUS: $(cat "$WORK/stderr")"
    ./coilgfx --replay slow.rec 2>"$WORK/stderr" &
    PID=$!
    x_wait_window coilgfx >/dev/null
    x_focus
    x_shot "$WORK/arena$depth.png"
    x_poll "$X_TIMEOUT" settled "$WORK/arena$depth.png" || x_fail "$depth bits: no arena held still"
    x_key Escape
    x_key Return
    x_wait_exit "$PID"
    [ "$X_STATUS" -eq 0 ] || x_fail "$depth bits: the replay ended with $X_STATUS"
    x_stop
}

# The screen is the same as in the shot before, and shows the score line (its "p" at (1, 474)).
settled() {
    x_shot "$WORK/again.png"
    local same
    same=$(differ "$1" "$WORK/again.png")
    cp "$WORK/again.png" "$1"
    [ "$same" = 0 ] && [ "$(x_pixel 1 474)" != "#000000" ]
}

differ() { compare -metric AE "$1" "$2" null: 2>&1; }

shots 24
colours=$(convert "$WORK/arena24.png" -format %k info:)
[ "$colours" -ge 8 ] || x_fail "the arena shows only $colours colours"
for depth in 30 8; do
    shots "$depth"
    for page in menu arena; do
        n=$(differ "$WORK/${page}24.png" "$WORK/$page$depth.png")
        [ "$n" = 0 ] || x_fail "$depth bits: the $page differs from 24 bits in $n pixels"
    done
done

# An 8-bit screen of grays to be chosen, every free one of which another program holds: no
# colours for the game.
X_DEPTH=8 x_server 640x480 -cc 1 || x_fail "$X_ERROR"
python3 - "$WORK/held" <<'PY' &
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultScreen.argtypes = [ctypes.c_void_p]
x.XDefaultColormap.restype = ctypes.c_ulong
x.XDefaultColormap.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XAllocColorCells.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p,
                               ctypes.c_uint, ctypes.c_void_p, ctypes.c_uint]
d = x.XOpenDisplay(None)
cmap = x.XDefaultColormap(d, x.XDefaultScreen(d))
cells = (ctypes.c_ulong * 256)()
held = 0
for n in (256, 128, 64, 32, 16, 8, 4, 2, 1):
    while x.XAllocColorCells(d, cmap, 0, None, 0, cells, n):
        held += n
open(sys.argv[1], "w").write(str(held))
time.sleep(120)
PY
HOLDER=$!
x_poll "$X_TIMEOUT" test -s "$WORK/held" || x_fail "the colours were not taken"
timeout 20 ./coilgfx 2>"$WORK/stderr"
status=$?
kill "$HOLDER"
[ "$status" = 1 ] || x_fail "no colours: status $status, want 1"
grep -q "^coilgfx: error 1: cannot open a window: .*colour" "$WORK/stderr" ||
    x_fail "no colours: said \"$(cat "$WORK/stderr")\""
echo "PASS"
