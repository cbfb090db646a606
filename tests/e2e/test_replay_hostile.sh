#!/bin/bash
# Recordings no game could make, written by someone who knows the format (the checksum made
# anew): coiltxt refuses an arena larger than it plays, coilgfx one whose cells leave the
# screen, each with a message, status 1 and nothing shown or written. A recording of a huge
# delay (65 s a tick) still leaves at once at Esc, and p then Esc, in the middle of a tick.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_replay.sh"

GAME=$(mktemp -d)
trap 'tmux_stop; rm -rf "$GAME"' EXIT
cp -r "$1"/. "$GAME"
TXT=$(ls "$REPLAY_GOLDEN"/coiltxt_*.rec | head -1)
GFX=$(ls "$REPLAY_GOLDEN"/coilgfx_*.rec | head -1)

rec_with "$TXT" "$GAME/same.rec" || fail "cannot write a recording"
cmp -s "$TXT" "$GAME/same.rec" || fail "the recording editor changes what it should keep"

before=$(folder_state "$GAME")
cases=(
    "coiltxt|$TXT|hm=81"
    "coiltxt|$TXT|vm=50"
    "coiltxt|$TXT|hm=81 vm=61"
    "coilgfx|$GFX|rescode=4 es=128 hm=80 vm=7"
    "coilgfx|$GFX|rescode=1 es=8 hm=80 vm=59"
)
for c in "${cases[@]}"; do
    IFS='|' read -r prog src fields <<<"$c"
    # shellcheck disable=SC2086
    rec_with "$src" "$GAME/hostile.rec" $fields
    out=$(cd "$GAME" && DISPLAY= timeout 10 "./$prog" --replay hostile.rec 2>&1 </dev/null)
    status=$?
    [ "$status" = 1 ] || fail "$prog, $fields: status $status, want 1 ($out)"
    grep -qF 'cannot replay "hostile.rec"' <<<"$out" || fail "$prog, $fields: said \"$out\""
    rm -f "$GAME/hostile.rec"
done
[ "$(folder_state "$GAME")" = "$before" ] || fail "a refused replay wrote a file"

# 65 s a tick: the viewer's keys act within the first tick, once it has moved the snakes (the
# paused passes before it wait for keys as a paused game does).
rec_with "$TXT" "$GAME/slow.rec" fdel=2147483647
for keys in "Escape" "p Escape"; do
    tmux_start tmux-256color "$GAME" ./coiltxt --replay slow.rec
    tmux_wait_row 1 "^┌─*┐$" || fail "the slow replay shows no arena"
    laid=$(tmux_screen)
    tmux_poll 10 eval '[ "$(tmux_screen)" != "$laid" ]' || fail "the slow replay did not start"
    # shellcheck disable=SC2086
    tmux_keys $keys
    tmux_poll 10 eval '! _tmux_row_matches 1 "^┌─*┐$"' || fail "$keys did not end a slow replay"
    tmux_keys Enter
    status=$(tmux_wait_exit) || fail "no exit after $keys in a slow replay"
    [ "$status" = 0 ] || fail "exit status $status after $keys in a slow replay"
done
echo ok
