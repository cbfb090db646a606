#!/bin/bash
# coiltxt sends only the cells that changed, by the shortest moves the terminal offers: after
# a few hundred ticks of four computer players, the picture kept up that way is the picture it
# paints whole after the terminal was too small, character for character and colour for colour,
# on every kind of terminal the game runs on.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"

GAME=$(mktemp -d)
trap 'tmux_stop; rm -rf "$GAME"' EXIT
cp -r "$1"/. "$GAME"
# Four computer players at 128 ticks a second.
sed -i -e '1s/.*/128\r/' -e '2s/.*/8\r/' -e '3s/.*/4\r/' -e '4s/.*/4\r/' "$GAME/coil.cfg"

# The pane as each cell's character with its colours and brightness; a blank shows only its
# background. The colour codes of capture-pane -e carry over from cell to cell and line to line.
cells() {
    tmux_screen_colors | python3 -c '
import re, sys
state = {"fg": "", "bg": "", "bold": ""}
out = []
for line in sys.stdin.read().split("\n")[:50]:
    row = []
    for part in re.split(r"(\x1b\[[0-9;]*m)", line):
        if part.startswith("\x1b["):
            codes = part[2:-1].split(";") if part[2:-1] else ["0"]
            i = 0
            while i < len(codes):
                c = int(codes[i] or 0)
                if c == 0:
                    state = {"fg": "", "bg": "", "bold": ""}
                elif c == 1:
                    state["bold"] = "b"
                elif c == 22:
                    state["bold"] = ""
                elif c in (38, 48):
                    key = "fg" if c == 38 else "bg"
                    n = 3 if codes[i + 1] == "5" else 5
                    state[key] = ";".join(codes[i:i + n])
                    i += n - 1
                elif 30 <= c <= 37 or 90 <= c <= 97 or c == 39:
                    state["fg"] = "" if c == 39 else str(c)
                elif 40 <= c <= 47 or 100 <= c <= 107 or c == 49:
                    state["bg"] = "" if c == 49 else str(c)
                i += 1
            continue
        for ch in part:
            row.append("%s/%s" % (ch, state["bg"]) if ch == " " else
                       "%s/%s/%s/%s" % (ch, state["fg"], state["bg"], state["bold"]))
    # Blanks at the end of a row look alike whatever tmux keeps of them: it leaves out some
    # and not others, by how they came to be written.
    while row and row[-1].startswith(" /"):
        row.pop()
    out.append(" ".join(row))
print("\n".join(out))'
}

# The pane looks the same over a span in which a running game changes it dozens of times (at 128
# ticks a second): two captures in a row can match between two ticks of a game still running.
settled() {
    local a b
    a=$(tmux_screen)
    sleep 0.3
    b=$(tmux_screen)
    [ "$a" = "$b" ]
}

for term in tmux-256color screen xterm linux vt100; do
    tmux_start "$term" "$GAME" ./coiltxt
    tmux_wait_for "MAIN MENU" || fail "$term: no main menu"
    tmux_keys 1
    tmux_wait_row 1 "^┌─*┐$" || fail "$term: no arena"
    tmux_keys x
    # Many changes of the picture, each waited for.
    for _ in $(seq 60); do
        before=$(tmux_screen)
        tmux_poll 10 sh -c '[ "$(tmux -L "$1" capture-pane -p -t main)" != "$2" ]' _ \
            "$TMUX_SOCK" "$before" || fail "$term: the game does not move"
    done
    tmux_keys p
    tmux_poll 10 settled || fail "$term: the pause does not hold the picture"
    kept=$(cells)
    # Too small, then large enough again: the game shows what it needs, then paints it whole.
    tmux_resize 79 49
    tmux_wait_for "at least 80 x 50" || fail "$term: no word on the size"
    tmux_resize 80 50
    tmux_wait_row 1 "^┌─*┐$" || fail "$term: no arena after the resize"
    tmux_poll 10 settled || fail "$term: no settled picture after the resize"
    whole=$(cells)
    if [ "$kept" != "$whole" ]; then
        diff <(echo "$kept" | tr ' ' '\n') <(echo "$whole" | tr ' ' '\n') | head -20 >&2
        fail "$term: the picture kept up cell by cell differs from the one painted whole"
    fi
    tmux_stop
done
echo "ok"
