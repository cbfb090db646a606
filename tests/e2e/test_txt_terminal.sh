# coiltxt in a real terminal (tmux): the menu page with its PC characters (also without a UTF-8
# locale), the arena frame and score panel, a terminal too small, and the terminal given back on
# every way out.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"

GAME=$(mktemp -d)
trap 'tmux_stop; rm -rf "$GAME"' EXIT
cp -r "$1"/. "$GAME"

for term in tmux-256color screen; do
    # Menu, a game, back to the menu, quit.
    tmux_start "$term" "$GAME" ./coiltxt
    tmux_wait_for "MAIN MENU" || fail "$term: no main menu"
    tmux_screen | grep -q "═" || fail "$term: the page's double lines are missing"
    tmux_keys 1
    tmux_wait_row 1 "^┌─*┐$" || fail "$term: no arena frame"
    tmux_row 49 | grep -q "^└─*┘$" || fail "$term: frame bottom"
    tmux_row 50 | grep -q "^p1: 0/0; " || fail "$term: score panel"
    tmux_keys Escape
    tmux_wait_gone "└" || fail "$term: the game did not end"
    tmux_keys Enter
    tmux_wait_for "MAIN MENU" || fail "$term: not back at the menu"
    tmux_keys 9
    status=$(tmux_wait_exit) || fail "$term: no exit after 9"
    [ "$status" = 0 ] || fail "$term: exit status $status after 9"
    tmux_terminal_restored || fail "$term: terminal not given back after 9"
done

# No UTF-8 in the environment: the program takes a UTF-8 locale of its own.
tmux_start tmux-256color "$GAME" env LC_ALL=C LANG=C ./coiltxt
tmux_wait_for "MAIN MENU" || fail "C locale: no main menu"
tmux_screen | grep -q "═" || fail "C locale: the page's double lines are missing"
tmux_keys 9
tmux_wait_exit >/dev/null || fail "C locale: no exit"

# Too small at start: a message, then the menu once the terminal is large enough.
TMUX_ROWS=24 tmux_start tmux-256color "$GAME" ./coiltxt
tmux_wait_for "at least 80 x 50" || fail "no message for a small terminal"
tmux_wait_for "This one has 80 x 24" || fail "the message does not name the size"
tmux_resize 80 50
tmux_wait_for "MAIN MENU" || fail "no menu after growing the terminal"
tmux_resize 79 50
tmux_wait_for "This one has 79 x 50" || fail "no message after shrinking the terminal"
tmux_resize 80 50
tmux_wait_for "MAIN MENU" || fail "no menu after the terminal grew again"

# Signals: the terminal is given back and the status is 128 + the signal.
for sig in INT TERM HUP; do
    tmux_start tmux-256color "$GAME" ./coiltxt
    tmux_wait_for "MAIN MENU" || fail "$sig: no main menu"
    kill -s "$sig" "$(tmux_pid)"
    status=$(tmux_wait_exit) || fail "$sig: no exit"
    want=$((128 + $(kill -l "$sig")))
    [ "$status" = "$want" ] || fail "$sig: exit status $status, want $want"
    tmux_terminal_restored || fail "$sig: terminal not given back"
done

# Ctrl-C typed at the keyboard.
tmux_start tmux-256color "$GAME" ./coiltxt
tmux_wait_for "MAIN MENU" || fail "C-c: no main menu"
tmux_keys C-c
status=$(tmux_wait_exit) || fail "C-c: no exit"
[ "$status" = 130 ] || fail "C-c: exit status $status"
tmux_terminal_restored || fail "C-c: terminal not given back"

echo "coiltxt terminal: ok"
