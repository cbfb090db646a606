#!/bin/bash
# coiltxt saves last.rec at the end of a game and coil.cfg at quitting in the safe order, as
# strace sees the real program do it: the new file beside the old one written whole, brought to
# the disk, renamed over the old one, and then the folder brought to the disk. A save killed
# while it waits for the disk leaves its new file beside the settings; the next save takes it
# away and leaves only the whole settings file.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"

W=$(mktemp -d)
trap 'tmux_stop; [ -s "$W/pid" ] && kill -9 "$(cat "$W/pid")" 2>/dev/null; rm -rf "$W"' EXIT
cp -r "$1"/. "$W/g"
G=$W/g
command -v strace >/dev/null || fail "strace is not installed"
# The sanitizer's leak check cannot run under a tracer.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

TRACE="trace=openat,write,fsync,fdatasync,rename,renameat,renameat2,close"
tmux_start tmux-256color "$G" strace -f -y -qq -e "$TRACE" -o "$W/trace" ./coiltxt
tmux_wait_for "MAIN MENU" 20 || fail "no main menu"
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" || fail "no arena"
tmux_keys x
tmux_keys Escape
tmux_poll 10 eval '! _tmux_row_matches 1 "^┌─*┐$"' || fail "the game did not end"
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "not back at the menu"
tmux_keys 9
status=$(tmux_wait_exit 20) || fail "no exit after 9"
[ "$status" = 0 ] || fail "exit status $status"

# Each save's system calls on its new file and on the folder, in order.
python3 - "$W/trace" "$G" <<'PY' || fail "a save is out of order (the trace above)"
import re, sys
lines = open(sys.argv[1]).read().splitlines()
folder = sys.argv[2]
for name in ("last.rec", "coil.cfg"):
    side = re.escape(folder + "/" + name) + r"\.new\.\w{6}"
    steps = []
    for i, l in enumerate(lines):
        if re.search(r"\bwrite\(\d+<" + side + ">", l):
            steps.append((i, "write"))
        elif re.search(r"\bf(data)?sync\(\d+<" + side + ">", l) and l.endswith("= 0"):
            steps.append((i, "sync file"))
        elif re.search(r"\brename(at2?)?\(.*\"" + r"(\./)?" + name + r"\.new\.\w{6}\".*\"(\./)?" + name + r"\"", l) and l.endswith("= 0"):
            steps.append((i, "rename"))
        elif re.search(r"\bf(data)?sync\(\d+<" + re.escape(folder) + ">\)", l) and l.endswith("= 0"):
            steps.append((i, "sync folder"))
    kinds = [k for _, k in steps]
    # Folder syncs of other saves may come before this one's new file is made.
    while kinds and kinds[0] == "sync folder":
        kinds.pop(0)
    order = []
    for k in kinds:
        if not order or order[-1] != k:
            order.append(k)
    want = ["write", "sync file", "rename", "sync folder"]
    if order[:4] != want:
        for i, k in steps:
            print(k, "|", lines[i], file=sys.stderr)
        print(name + ": " + " -> ".join(order) + ", want " + " -> ".join(want), file=sys.stderr)
        sys.exit(1)
    print(name + ": " + " -> ".join(order), file=sys.stderr)
PY

# A save held up in its wait for the disk, and killed there.
good=$(cat "$G/coil.cfg")
tmux_start tmux-256color "$G" strace -f -qq -o /dev/null -e inject=fsync:delay_enter=8000000 \
    sh -c 'echo $$ >"$1"; exec ./coiltxt' _ "$W/pid"
tmux_wait_for "MAIN MENU" 20 || fail "no main menu under the delay"
tmux_keys 9
side_left() { ls "$G" | grep -q '^coil\.cfg\.new\.'; }
tmux_poll 10 side_left || fail "the save made no new file"
kill -9 "$(cat "$W/pid")"
tmux_wait_exit 20 >/dev/null || fail "the killed program did not end"
side_left || fail "the killed save left nothing beside the settings"
[ "$(cat "$G/coil.cfg")" = "$good" ] || fail "the killed save damaged the settings"

# The next save.
tmux_start tmux-256color "$G" ./coiltxt
tmux_wait_for "MAIN MENU" 20 || fail "no main menu after the kill"
tmux_keys 9
status=$(tmux_wait_exit 20) || fail "no exit after 9"
[ "$status" = 0 ] || fail "exit status $status after the kill"
! side_left || fail "the next save left the killed one's file: $(ls "$G" | grep new)"
[ "$(tr -d '\r' <"$G/coil.cfg" | wc -l)" = 23 ] || fail "the settings are not whole"
echo ok
