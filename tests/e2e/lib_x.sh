# Helpers for end-to-end tests of coilgfx on a virtual X server. Source it from a test script:
#
#   . "$(dirname "$0")/lib_x.sh"
#   x_start 1280x1024          # Xvfb on a free display; DISPLAY is set; stopped at exit
#   x_wait_window coilgfx      # the window id, once the window is mapped
#   x_key Return; x_type 12
#   x_wait_pixel 8 460 '#AAAAAA'
#   x_shot out.png
#
# Every wait polls against a deadline (seconds, X_TIMEOUT by default) and fails with a message
# when the deadline passes; nothing sleeps for a fixed time and hopes.

X_TIMEOUT=${X_TIMEOUT:-20}
# A sanitizer build of the program reports only its own leaks, not those of the libraries SDL
# brings in.
X_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$X_LIB_DIR/lsan.supp:print_suppressions=0}
X_PID=
X_DIR=

x_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# x_poll SECONDS COMMAND...: runs COMMAND until it succeeds; fails when SECONDS have passed.
x_poll() {
    local secs=$1
    shift
    local deadline=$(($(date +%s%N) + secs * 1000000000))
    until "$@"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

x_stop() {
    if [ -n "$X_PID" ]; then
        kill "$X_PID" 2>/dev/null
        wait "$X_PID" 2>/dev/null
        X_PID=
    fi
    [ -n "$X_DIR" ] && rm -rf "$X_DIR"
    X_DIR=
}

# Xvfb now and then fails to start on a busy machine; it is tried this many times.
X_START_TRIES=${X_START_TRIES:-3}

# One try: Xvfb picks a free display itself and writes its number to the descriptor given.
_x_try_server() {
    local size=$1
    shift
    X_DIR=$(mktemp -d)
    Xvfb -displayfd 3 -screen 0 "${size}x${X_DEPTH:-24}" "$@" -nolisten tcp -noreset 3>"$X_DIR/display" \
        2>"$X_DIR/xvfb.log" &
    X_PID=$!
    # A server that has ended will never write its number: the try ends at once.
    local deadline=$(($(date +%s%N) + X_TIMEOUT * 1000000000))
    until grep -q '[0-9]' "$X_DIR/display"; do
        if ! kill -0 "$X_PID" 2>/dev/null || [ "$(date +%s%N)" -ge "$deadline" ]; then
            X_ERROR="Xvfb did not start: $(cat "$X_DIR/xvfb.log")"
            return 1
        fi
        sleep 0.05
    done
    export DISPLAY=":$(tr -dc 0-9 <"$X_DIR/display")"
    if ! x_poll "$X_TIMEOUT" _x_display_ok; then
        X_ERROR="display $DISPLAY does not answer"
        return 1
    fi
}

# x_server WIDTHxHEIGHT [XVFB-OPTION...]: a virtual screen (of X_DEPTH bits a pixel, 24 unless
# set) on a display no one else uses, in place of any this shell started before; DISPLAY is set.
# Leaves the exit trap alone (bench/run.sh keeps its own); on failure returns 1 with the reason in
# X_ERROR.
x_server() {
    command -v Xvfb >/dev/null || {
        X_ERROR="Xvfb is not installed"
        return 1
    }
    local try
    for ((try = 1; try <= X_START_TRIES; ++try)); do
        x_stop
        _x_try_server "$@" && return 0
    done
    x_stop
    return 1
}

# x_start [WIDTHxHEIGHT]: x_server for a test, stopped at exit; a failure fails the test.
x_start() {
    x_server "${1:-1280x1024}" || x_fail "$X_ERROR"
    trap x_stop EXIT
}

_x_display_ok() { xwininfo -root >/dev/null 2>&1; }

_x_find_window() {
    X_WINDOW=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$X_WINDOW" ]
}

# x_wait_window NAME: waits until a visible window of that name exists and prints its id;
# called directly (not in $(...)) it also leaves the id in X_WINDOW for x_focus and x_close.
x_wait_window() {
    x_poll "$X_TIMEOUT" _x_find_window "$1" || x_fail "no window \"$1\" appeared"
    echo "$X_WINDOW"
}

# x_wait_no_window NAME: waits until no visible window of that name is left.
x_wait_no_window() {
    x_poll "$X_TIMEOUT" eval "! _x_find_window '$1'" || x_fail "window \"$1\" is still there"
}

# Keys go to the window with the input focus: the one under the pointer, since Xvfb runs
# without a window manager. x_focus puts the pointer on the window and gives it the focus.
x_focus() {
    local w=${1:-$X_WINDOW}
    xdotool mousemove --window "$w" 1 1 windowfocus --sync "$w" >/dev/null 2>&1 || true
}

# x_key KEY...: key names as xdotool takes them (Return, Escape, BackSpace, Up, alt+Return, a).
x_key() { xdotool key --delay 20 "$@"; }

# x_type TEXT: types the characters of TEXT.
x_type() { xdotool type --delay 20 -- "$1"; }

# x_close [WINDOW]: asks the window to close, as its close button does (the WM_DELETE_WINDOW
# message a window manager sends).
x_close() {
    python3 - "${1:-$X_WINDOW}" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class Msg(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("msg", Msg), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
e = Event()
e.msg.type = 33  # ClientMessage
e.msg.window = int(sys.argv[1])
e.msg.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.msg.format = 32
e.msg.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XSendEvent(d, e.msg.window, 0, 0, ctypes.byref(e))
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
x.XCloseDisplay(d)
PY
}

# x_shot FILE: what the screen shows, as an image.
x_shot() { import -display "$DISPLAY" -window root "$1"; }

# x_pixel X Y: the colour of one pixel of the screen as #RRGGBB.
x_pixel() {
    import -display "$DISPLAY" -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr a-f A-F
}

_x_pixel_is() { [ "$(x_pixel "$1" "$2")" = "$3" ]; }

# x_wait_pixel X Y COLOUR: waits until that pixel shows COLOUR (#RRGGBB, upper case).
x_wait_pixel() {
    x_poll "$X_TIMEOUT" _x_pixel_is "$1" "$2" "$3" ||
        x_fail "pixel ($1, $2) is $(x_pixel "$1" "$2"), not $3"
}

# x_wait_exit PID: waits until the process has ended; its status is left in X_STATUS.
x_wait_exit() {
    x_poll "$X_TIMEOUT" eval "! kill -0 $1 2>/dev/null" || x_fail "process $1 did not end"
    wait "$1"
    X_STATUS=$?
}

# x_shot_now: a shot of the screen into $WORK/now.png, which x_where reads.
x_shot_now() { x_shot "$WORK/now.png"; }

# x_where COLOUR: where the pixels of one colour lie in the last x_shot_now ("WxH+X+Y"), or
# nothing when there are none; x_where_now takes the shot first.
x_where() { convert "$WORK/now.png" -fill black +opaque "$1" -format '%@' info: 2>/dev/null; }
x_where_now() {
    x_shot_now
    x_where "$1"
}

# x_moved COLOUR WAS: the pixels of that colour now lie elsewhere than WAS (from x_where_now).
x_moved() { [ "$(x_where_now "$1")" != "$2" ]; }

# x_coilgfx [ARGUMENT...]: ./coilgfx of the current folder started (its errors into "stderr",
# its process id in PID), its window focused, once the main menu is drawn.
x_coilgfx() {
    ./coilgfx "$@" 2>stderr &
    PID=$!
    x_wait_window coilgfx >/dev/null
    x_focus
    x_wait_pixel 9 460 '#FFFFFF'
}

# x_quit: from the main menu (its first line starts with an "M", lit at (8, 10)) 9 ends coilgfx,
# which must end with status 0.
x_quit() {
    x_wait_pixel 8 10 '#FFFFFF'
    x_key 9
    x_wait_exit "$PID"
    [ "$X_STATUS" -eq 0 ] || x_fail "coilgfx ended with $X_STATUS: $(cat stderr)"
}

# x_end_game: Esc ends the game; its end screen (the prompt ">" where the game had its bottom
# wall) goes back to the main menu with Enter, and x_quit. Keys pressed together are all read by
# one pass, so each screen is waited for before the next key.
x_end_game() {
    x_key Escape
    x_wait_pixel 9 460 '#FFFFFF'
    x_key Return
    x_quit
}

# x_game GAME_FOLDER [WIDTHxHEIGHT]: a copy of the game folder to play in (kept in WORK and made
# the current folder) and a virtual screen; both go away at exit.
x_game() {
    WORK=$(mktemp -d)
    cp -r "$1"/. "$WORK"/
    cd "$WORK" || x_fail "cannot enter $WORK"
    x_start "${2:-640x480}"
    trap _x_game_end EXIT
}

_x_game_end() {
    x_stop
    rm -rf "$WORK"
}
