#!/bin/bash
# coiltxt in a hostile world: no terminal on one side; a terminal closed while the hangup
# signal is blocked, in the menu, in the too-small wait and in a running game; input that reads
# as readable and gives nothing, in each wait of the program; Ctrl-S; an
# abort; data files far larger than memory under a memory limit; two copies saving into one
# folder at once; a settings file that is a link, or of a mode of its own. Each ends at once with a
# clear report and a status that says so, or goes on; none spins, leaves the terminal raw, or
# loses or redirects a file. COIL_RACE_KEYS sets the keys of the two copies (the long form:
# 1000 and more).
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
HERE=$(cd "$(dirname "$0")" && pwd)

W=$(mktemp -d)
# A coiltxt left running by a failed case (its terminal gone) is ended by its pid.
cleanup() {
    tmux_stop
    [ -s "$W/child" ] && kill "$(cat "$W/child")" 2>/dev/null
    rm -rf "$W"
}
trap cleanup EXIT
chmod 755 "$W"
cp -r "$1"/. "$W/base"
G=$W/g
str() { sed -n "${1}p" "$W/base/coilstrs.txt" | tr -d '\r'; }
fresh() { rm -rf "$G" && cp -r "$W/base" "$G"; }
mark_settings() { printf 'stale\r\n' >"$G/coil.cfg"; }
settings_whole() { [ "$(tr -d '\r' <"$G/coil.cfg" | wc -l)" = 23 ]; }
# A sanitizer build reserves far more address space than any memory limit allows.
sanitized() { grep -qa __asan_init "$G/coiltxt"; }

# ---- No terminal on one side: refused at once, status 1, one line on stderr. ----
refusal="coiltxt: error 1: standard input and output must be a terminal"
while read -r label how; do
    fresh
    tmux_start tmux-256color "$G" sh -c "$how" _ "$W/err"
    status=$(tmux_wait_exit 2) || fail "$label: did not end within 2 s"
    [ "$status" = 1 ] || fail "$label: exit status $status, want 1"
    [ "$(cat "$W/err")" = "$refusal" ] || fail "$label: reported \"$(cat "$W/err")\""
    tmux_terminal_restored || fail "$label: terminal not given back"
    cmp -s "$G/coil.cfg" "$W/base/coil.cfg" || fail "$label: settings written"
    echo "ok   no terminal: $label"
done <<'EOF'
input_from_/dev/null  exec ./coiltxt </dev/null 2>"$1"
output_to_a_file      exec ./coiltxt >out 2>"$1"
started_by_setsid     exec setsid ./coiltxt </dev/null >/dev/null 2>"$1"
EOF

# ---- The terminal closed while the hangup signal is blocked: a closed window. ----
# A wrapper blocks SIGHUP for coiltxt (a blocked signal stays blocked across exec) and keeps
# its exit status where the closed terminal cannot take it along.
cat >"$W/nohup.py" <<'PY'
import signal, subprocess, sys
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGHUP])
child = subprocess.Popen(["./coiltxt"])
open(sys.argv[2], "w").write(str(child.pid))
status = child.wait()
open(sys.argv[1], "w").write(str(status))
PY
_ended_unseen() { [ -s "$W/unseen" ]; }
_screen_moved() { [ "$(tmux_screen)" != "$1" ]; }
for state in menu too_small running; do
    fresh
    rm -f "$W/unseen"
    tmux_start tmux-256color "$G" python3 "$W/nohup.py" "$W/unseen" "$W/child"
    tmux_wait_for "MAIN MENU" 20 || fail "closed terminal, $state: no main menu"
    case $state in
        too_small)
            tmux_resize 70 40
            tmux_wait_for "at least 80 x 50" || fail "closed terminal: no size message"
            ;;
        running)
            tmux_keys 1
            tmux_wait_row 1 "^┌─*┐$" 20 || fail "closed terminal: no game"
            before=$(tmux_screen)
            tmux_keys /
            tmux_poll 10 _screen_moved "$before" || fail "closed terminal: the game did not go on"
            ;;
    esac
    mark_settings
    tmux_cmd kill-server
    tmux_poll 5 _ended_unseen || fail "closed terminal, $state: still running after 5 s"
    [ "$(cat "$W/unseen")" = 0 ] || fail "closed terminal, $state: exit status $(cat "$W/unseen")"
    settings_whole || fail "closed terminal, $state: settings not written"
    echo "ok   terminal closed unseen: $state"
done

# ---- Input that reads as readable and gives nothing: a closed window, in every wait. ----
# Someone puts the terminal back into line mode and its end-of-file character is typed: the
# terminal does not hang up, but its input has ended.
for state in menu prompt too_small paused running; do
    fresh
    tmux_start tmux-256color "$G" ./coiltxt
    tmux_wait_for "MAIN MENU" 20 || fail "ended input, $state: no main menu"
    case $state in
        prompt)
            tmux_keys 2
            tmux_wait_for "$(str 31)2:" || fail "ended input: no prompt"
            ;;
        too_small)
            tmux_resize 70 40
            tmux_wait_for "at least 80 x 50" || fail "ended input: no size message"
            ;;
        paused | running)
            tmux_keys 1
            tmux_wait_row 1 "^┌─*┐$" 20 || fail "ended input: no game"
            if [ "$state" = running ]; then
                before=$(tmux_screen)
                tmux_keys /
                tmux_poll 10 _screen_moved "$before" || fail "ended input: the game did not go on"
            fi
            ;;
    esac
    mark_settings
    stty -F "$(tmux_pane '#{pane_tty}')" icanon
    tmux_keys C-d
    status=$(tmux_wait_exit 5) || fail "ended input, $state: still running after 5 s"
    [ "$status" = 0 ] || fail "ended input, $state: exit status $status"
    tmux_terminal_restored || fail "ended input, $state: terminal not given back"
    settings_whole || fail "ended input, $state: settings not written"
    echo "ok   input ended, readable with nothing to read: $state"
done

# ---- Ctrl-S: flow control is off while the game runs and back on afterwards. ----
ixon() { stty -F "$(tmux_pane '#{pane_tty}')" -a | grep -oE -- '(^| )-?ixon' | tr -d ' '; }
fresh
tmux_start tmux-256color "$G" ./coiltxt
tmux_wait_for "MAIN MENU" 20 || fail "Ctrl-S: no main menu"
[ "$(ixon)" = -ixon ] || fail "Ctrl-S: flow control on while the game runs"
tmux_keys C-s 2
tmux_wait_for "$(str 31)2:" 5 || fail "Ctrl-S froze the screen"
tmux_keys 1 Enter 9
status=$(tmux_wait_exit 10) || fail "Ctrl-S: no exit"
[ "$status" = 0 ] || fail "Ctrl-S: exit status $status"
[ "$(ixon)" = ixon ] || fail "Ctrl-S: flow control not given back"
echo "ok   Ctrl-S"

# ---- An abort (a failed assertion) gives the terminal back too. ----
fresh
tmux_start tmux-256color "$G" ./coiltxt
tmux_wait_for "MAIN MENU" 20 || fail "abort: no main menu"
kill -s ABRT "$(tmux_pid)"
status=$(tmux_wait_exit 10) || fail "abort: no exit"
[ "$status" = 134 ] || fail "abort: exit status $status, want 134"
tmux_terminal_restored || fail "abort: terminal not given back"
[ "$(ixon)" = ixon ] || fail "abort: flow control not given back"
echo "ok   abort"

# ---- Files far larger than memory, under a memory limit: refused with error 8. ----
limit="ulimit -v 600000;"
sanitized && limit=""
while read -r file size key; do
    fresh
    truncate -s "$size" "$G/$file"
    tmux_start tmux-256color "$G" sh -c "$limit exec ./coiltxt"
    if [ "$key" != - ]; then
        tmux_wait_for "MAIN MENU" 20 || fail "$file of $size: no main menu"
        tmux_keys "$key"
    fi
    status=$(tmux_wait_exit 20) || fail "$file of $size: did not end"
    [ "$status" = 8 ] || fail "$file of $size: exit status $status, want 8"
    tmux_terminal_restored || fail "$file of $size: terminal not given back"
    want="coiltxt: I/O error 8 (not enough memory): too large to read \"$file\""
    [ "$(tmux_screen | grep -v '^ *$')" = "$want" ] || fail "$file of $size: report missing"
    echo "ok   $file of $size: error 8"
done <<'EOF'
walls.txt 3G 1
coil.cfg  1G -
EOF

# ---- Two copies saving into one folder at once: both go on and end well. ----
fresh
python3 "$HERE/pty_pair.py" "$G" "${COIL_RACE_KEYS:-300}" 60 >"$W/pair" ||
    fail "two copies: $(cat "$W/pair")"
settings_whole || fail "two copies: settings broken: $(cat -A "$G/coil.cfg")"
[ -z "$(ls "$G" | grep -F 'coil.cfg.')" ] || fail "two copies: left behind: $(ls "$G")"
echo "ok   two copies saving at once"

# ---- The user's settings file as the user made it: a link stays a link, the mode stays. ----
fresh
mkdir "$W/mine"
mv "$G/coil.cfg" "$W/mine/coil.cfg"
chmod 600 "$W/mine/coil.cfg"
ln -s ../mine/coil.cfg "$G/coil.cfg"
tmux_start tmux-256color "$G" ./coiltxt
tmux_wait_for "MAIN MENU" 20 || fail "linked settings: no main menu"
tmux_keys 3
tmux_wait_for "$(str 31)3:" || fail "linked settings: no prompt"
tmux_keys 64 Enter 9
status=$(tmux_wait_exit 10) || fail "linked settings: no exit"
[ "$status" = 0 ] || fail "linked settings: exit status $status"
[ -L "$G/coil.cfg" ] || fail "linked settings: the link became a file"
[ "$(head -c 2 "$W/mine/coil.cfg")" = 64 ] || fail "linked settings: the target was not written"
mode=$(stat -c %a "$W/mine/coil.cfg")
[ "$mode" = 600 ] || fail "linked settings: mode became $mode"
[ "$(ls "$W/mine")" = coil.cfg ] || fail "linked settings: left beside: $(ls "$W/mine")"
echo "ok   settings through a link, mode kept"
echo "hostile world: ok"
