# Shell library for end-to-end tests of coiltxt in tmux. Source it from a test script:
#
#   . "$(dirname "$0")/lib_tmux.sh"
#   tmux_start tmux-256color "$GAME_DIR" ./coiltxt
#   tmux_wait_for "Main menu" 10
#   tmux_keys 9
#   status=$(tmux_wait_exit 10) || fail "no exit"
#   tmux_terminal_restored || fail "terminal not given back"
#
# tmux_start_shell starts an interactive shell instead (for Ctrl-Z and fg), tmux_cells reads
# the pane cell by cell with colours, tmux_settled says it holds still.
#
# Every test runs on a tmux server of its own (its own socket), in a detached 80 x 50 window
# without a status line. The pane's shell outlives the program (tmux hides the cursor of a dead
# pane), so the program's exit status and the state it left the terminal in can be read. The
# server is stopped when the script ends. Waits poll with a deadline; nothing sleeps for a
# fixed time.

TMUX_SOCK="coil-e2e-$$"
TMUX_DIR=""

tmux_cmd() {
    tmux -L "$TMUX_SOCK" "$@"
}

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$TMUX_DIR" ] && tmux_cmd has-session 2>/dev/null; then
        echo "--- screen ---" >&2
        tmux_screen >&2
        echo "--------------" >&2
    fi
    exit 1
}

_tmux_gone() { ! kill -0 "$1" 2>/dev/null; }

# Stops the server; the program in its pane gets the hangup, and is waited for: it acts on the
# hangup at its next wait point (saving a game under way), and its folder may be taken away
# right after.
tmux_stop() {
    local pid=
    [ -n "$TMUX_DIR" ] && [ -s "$TMUX_DIR/pid" ] && pid=$(cat "$TMUX_DIR/pid")
    tmux_cmd kill-server 2>/dev/null
    [ -n "$pid" ] && tmux_poll 20 _tmux_gone "$pid"
    [ -n "$TMUX_DIR" ] && rm -rf "$TMUX_DIR"
    TMUX_DIR=""
    return 0
}
trap tmux_stop EXIT

# tmux_start TERM DIR COMMAND [ARG...]: runs COMMAND in DIR in a pane whose terminal type is
# TERM, of TMUX_COLS x TMUX_ROWS characters (80 x 50 unless set; tmux_resize changes it).
tmux_start() {
    local term=$1 dir=$2
    shift 2
    tmux_stop
    TMUX_DIR=$(mktemp -d)
    printf 'set -g default-terminal "%s"\nset -g status off\nset -g escape-time 0\n' "$term" \
        >"$TMUX_DIR/tmux.conf"
    # The inner shell writes its pid and becomes the program; the exit status goes to a file,
    # and a sleep keeps the pane, with what the program left on it, alive.
    local args cmd
    printf -v args '%q ' "$@"
    printf -v cmd 'sh -c %q _ %q %s; echo $? >%q; exec sleep 3600' \
        'echo $$ >"$1"; shift; exec "$@"' "$TMUX_DIR/pid" "$args" "$TMUX_DIR/status"
    # A server stopped just before may still hold the socket for a moment ("server exited
    # unexpectedly"): try again for a few seconds.
    local tries=0
    until tmux_cmd -f "$TMUX_DIR/tmux.conf" new-session -d -s main \
        -x "${TMUX_COLS:-80}" -y "${TMUX_ROWS:-50}" -c "$dir" "$cmd"; do
        tries=$((tries + 1))
        [ "$tries" -lt 30 ] || fail "tmux could not start $*"
        sleep 0.1
    done
}

# tmux_keys KEY...: tmux key names (Up, Enter, Escape, C-c, F1) or plain characters.
tmux_keys() {
    tmux_cmd send-keys -t main "$@"
}

# tmux_type TEXT: types TEXT literally.
tmux_type() {
    tmux_cmd send-keys -t main -l "$1"
}

# tmux_resize COLUMNS ROWS
tmux_resize() {
    tmux_cmd resize-window -t main -x "$1" -y "$2"
}

# The pane as text, one line per row (UTF-8).
tmux_screen() {
    tmux_cmd capture-pane -p -t main
}

# The pane with colours as escape sequences (they carry over from line to line).
tmux_screen_colors() {
    tmux_cmd capture-pane -p -e -t main
}

# Row N (1-based) of the pane.
tmux_row() {
    tmux_screen | sed -n "${1}p"
}

# tmux_pane FORMAT: a tmux format of the pane, e.g. '#{pane_pid}'.
tmux_pane() {
    tmux_cmd display-message -p -t main "$1"
}

# Milliseconds on a monotonic-enough clock, for deadlines.
_tmux_now_ms() {
    date +%s%3N
}

# tmux_poll SECONDS COMMAND [ARG...]: runs COMMAND every 50 ms until it succeeds (status 0) or
# SECONDS have passed (status 1).
tmux_poll() {
    local deadline=$(($(_tmux_now_ms) + $1 * 1000))
    shift
    until "$@"; do
        [ "$(_tmux_now_ms)" -ge "$deadline" ] && return 1
        sleep 0.05
    done
    return 0
}

_tmux_screen_has() {
    tmux_screen | grep -qF -- "$1"
}

_tmux_screen_lacks() {
    ! _tmux_screen_has "$1"
}

# tmux_wait_for TEXT [SECONDS]: waits until TEXT stands on the screen (default 10 s).
tmux_wait_for() {
    tmux_poll "${2:-10}" _tmux_screen_has "$1"
}

_tmux_row_matches() {
    tmux_row "$1" | grep -qE -- "$2"
}

# tmux_wait_row N REGEX [SECONDS]: waits until row N matches the extended regular expression.
tmux_wait_row() {
    tmux_poll "${3:-10}" _tmux_row_matches "$1" "$2"
}

# tmux_wait_gone TEXT [SECONDS]: waits until TEXT is no longer on the screen.
tmux_wait_gone() {
    tmux_poll "${2:-10}" _tmux_screen_lacks "$1"
}

_tmux_ended() {
    [ -s "$TMUX_DIR/status" ]
}

# tmux_wait_exit [SECONDS]: waits until the program has ended; prints its exit status.
tmux_wait_exit() {
    tmux_poll "${1:-10}" _tmux_ended || return 1
    cat "$TMUX_DIR/status"
}

_tmux_started() {
    [ -s "$TMUX_DIR/pid" ]
}

# The program's process id (for signals).
tmux_pid() {
    tmux_poll 10 _tmux_started && cat "$TMUX_DIR/pid"
}

# Succeeds when the terminal was given back: main screen, visible cursor. Prints what it found
# otherwise ("alternate_on cursor_flag").
tmux_terminal_restored() {
    local state
    state=$(tmux_pane '#{alternate_on} #{cursor_flag}')
    [ "$state" = "0 1" ] && return 0
    echo "terminal state: $state (want 0 1)" >&2
    return 1
}

# Bytes typed into the pane that the program has not read yet.
tmux_unread() {
    python3 - "$(tmux_pane '#{pane_tty}')" <<'PY'
import fcntl, os, struct, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
print(struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0])
PY
}

_tmux_all_read() {
    [ "$(tmux_unread)" = 0 ]
}

# tmux_wait_read [SECONDS]: waits until the program has read every key typed so far: for a
# screen that shows nothing new when a key arrives.
tmux_wait_read() {
    tmux_poll "${1:-10}" _tmux_all_read
}

# The pane as each cell's character with its colours and brightness; a blank shows only its
# background. The colour codes of capture-pane -e carry over from cell to cell and line to line.
tmux_cells() {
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
tmux_settled() {
    local a b
    a=$(tmux_screen)
    sleep 0.3
    b=$(tmux_screen)
    [ "$a" = "$b" ]
}


# tmux_start_shell TERM DIR: an interactive shell with job control (Ctrl-Z, fg) in a pane as
# tmux_start makes it, in DIR, its prompt "$ "; commands are typed into it.
tmux_start_shell() {
    local term=$1 dir=$2
    tmux_stop
    TMUX_DIR=$(mktemp -d)
    printf 'set -g default-terminal "%s"\nset -g status off\nset -g escape-time 0\n' "$term" \
        >"$TMUX_DIR/tmux.conf"
    local tries=0
    until tmux_cmd -f "$TMUX_DIR/tmux.conf" new-session -d -s main \
        -x "${TMUX_COLS:-80}" -y "${TMUX_ROWS:-50}" -c "$dir" \
        "env PS1='$ ' bash --norc --noprofile -i"; do
        tries=$((tries + 1))
        [ "$tries" -lt 30 ] || fail "tmux could not start a shell"
        sleep 0.1
    done
    tmux_wait_for '$' || fail "no shell prompt"
}
