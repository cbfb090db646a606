#!/bin/bash
# Every way out from every state of the programs. The signals, one table: SIGINT, SIGTERM, SIGHUP
# and SIGQUIT end coiltxt (in tmux) and coilgfx (under a virtual X server) in each state with
# status 128 + the signal, by the program's own exit (not killed by the signal, which would give
# the shell the same status and nothing back), the terminal or the window given back, nothing
# printed and the settings file left as it is. Closing coilgfx's window ends it with status 0
# and the settings written, except on the damaged-files screen, where they are not.
# The states: main menu, number prompt, settings page, paused game, running game, end screen,
# key-entry dialogue halfway through, damaged-files (crash) screen.
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_x.sh"

W=$(mktemp -d)
cleanup() { tmux_stop; x_stop; rm -rf "$W"; }
trap cleanup EXIT
cp -r "$1"/. "$W/base"
G=$W/g
STATES="menu prompt page paused running end keys crash"
str() { sed -n "${1}p" "$W/base/coilstrs.txt" | tr -d '\r'; }
SIGNALS="INT TERM HUP QUIT"
# The program runs under exit_kind.py, which tells how it ended ($W/end) and gives its process
# id ($W/pid).
RUN=(python3 "$(dirname "$0")/exit_kind.py" "$W")
_started() { [ -s "$W/pid" ]; }
program_pid() {
    tmux_poll 20 _started || fail "the program did not start"
    cat "$W/pid"
}
# ended_by_itself SIGNAL: the program ended by its own exit with 128 + SIGNAL.
ended_by_itself() {
    local end want
    end=$(cat "$W/end" 2>/dev/null)
    want="exit $((128 + $(kill -l "$1")))"
    [ "$end" = "$want" ] && return 0
    echo "ended by \"$end\", want \"$want\"" >&2
    return 1
}

fresh() {
    rm -rf "$G"
    cp -r "$W/base" "$G"
    # The crash screen comes from a changed page file.
    [ "$1" = crash ] && sed -i '21s/C O I L/C 0 I L/' "$G/coilpg0.txt"
    return 0
}

# What the settings file holds once the state is reached: a stale marker, so that a write
# afterwards shows.
mark_settings() { printf 'stale\r\n' >"$G/coil.cfg"; }

# ---- coiltxt ----
_screen_moved() { [ "$(tmux_screen)" != "$1" ]; }

txt_reach() {
    if [ "$1" = crash ]; then
        tmux_wait_for "$(str 13)" 20 || fail "no damaged-files message"
        tmux_keys a
        tmux_wait_read && tmux_keys b && tmux_wait_read || fail "keys not read"
        return
    fi
    tmux_wait_for "MAIN MENU" 20 || fail "no main menu"
    case $1 in
        prompt)
            tmux_keys 2
            tmux_wait_for "$(str 31)2:" || fail "no prompt"
            ;;
        page)
            tmux_keys 7
            tmux_wait_for "a. Relative control" || fail "no options page"
            ;;
        paused | running | end)
            tmux_keys 1
            tmux_wait_row 1 "^┌─*┐$" 20 || fail "no game"
            if [ "$1" = running ]; then
                local before
                before=$(tmux_screen)
                tmux_keys /
                tmux_poll 10 _screen_moved "$before" || fail "the game did not go on"
            elif [ "$1" = end ]; then
                tmux_keys Escape
                tmux_wait_for "$(str 66)" || fail "no end screen"
            fi
            ;;
        keys)
            tmux_keys 6
            tmux_wait_for "$(str 45)" || fail "no keys page"
            tmux_keys 1
            tmux_wait_for "up:" || fail "no key dialogue"
            tmux_keys t
            tmux_wait_for "left:" || fail "first key not taken"
            ;;
    esac
}

for state in $STATES; do
    for sig in $SIGNALS; do
        fresh "$state"
        rm -f "$W/pid" "$W/end"
        tmux_start tmux-256color "$G" "${RUN[@]}" ./coiltxt
        txt_reach "$state"
        mark_settings
        kill -s "$sig" "$(program_pid)"
        status=$(tmux_wait_exit 20) || fail "coiltxt $state $sig: no exit"
        want=$((128 + $(kill -l "$sig")))
        [ "$status" = "$want" ] || fail "coiltxt $state $sig: exit status $status, want $want"
        ended_by_itself "$sig" || fail "coiltxt $state $sig: not its own exit"
        tmux_terminal_restored || fail "coiltxt $state $sig: terminal not given back"
        [ -z "$(tmux_screen | grep -v '^ *$')" ] || fail "coiltxt $state $sig: output after the end"
        [ "$(cat "$G/coil.cfg")" = $'stale\r' ] || fail "coiltxt $state $sig: settings written"
        tmux_stop
    done
    echo "ok   coiltxt $state: $SIGNALS"
done

# ---- coilgfx ----
x_start 640x480
trap cleanup EXIT
screen_sum() { import -display "$DISPLAY" -window root -depth 8 rgb:- | md5sum; }
_changed() { [ "$(screen_sum)" != "$1" ]; }
# x_key_and_wait KEY: presses KEY and waits until the screen shows something new.
x_key_and_wait() {
    local before
    before=$(screen_sum)
    x_key "$1"
    x_poll 20 _changed "$before" || x_fail "$state: nothing changed after $1"
}

gfx_reach() {
    x_wait_window coilgfx >/dev/null
    x_focus
    if [ "$1" = crash ]; then
        x_wait_pixel 1 1 '#FFFFFF'
        x_key a
        x_key_and_wait b
        return
    fi
    x_wait_pixel 8 10 '#FFFFFF'
    case $1 in
        prompt) x_key_and_wait 2 ;;
        page) x_key_and_wait 7 ;;
        paused | running | end)
            x_key 1
            x_wait_pixel 4 4 '#555555'
            if [ "$1" = running ]; then
                x_key_and_wait slash
            elif [ "$1" = end ]; then
                x_key Escape
                x_wait_pixel 9 460 '#FFFFFF'
            fi
            ;;
        keys)
            x_key_and_wait 6
            x_key_and_wait 1
            x_key_and_wait t
            ;;
    esac
}

for state in $STATES; do
    fresh "$state"
    (cd "$G" && exec ./coilgfx 2>"$W/err") &
    PID=$!
    gfx_reach "$state"
    mark_settings
    x_close
    x_wait_exit "$PID"
    [ "$X_STATUS" = 0 ] || x_fail "coilgfx $state: exit status $X_STATUS: $(cat "$W/err")"
    x_wait_no_window coilgfx
    [ ! -s "$W/err" ] || x_fail "coilgfx $state: $(cat "$W/err")"
    if [ "$state" = crash ]; then
        [ "$(cat "$G/coil.cfg")" = $'stale\r' ] || x_fail "coilgfx crash: settings written"
    else
        # Written whole, as in memory: the delay may have been calibrated during a game.
        [ "$(sed 2d "$G/coil.cfg")" = "$(sed 2d "$W/base/coil.cfg")" ] ||
            x_fail "coilgfx $state: settings written as $(cat -A "$G/coil.cfg")"
    fi
    echo "ok   coilgfx $state: window closed"
done
# The signals end coilgfx as they end coiltxt: at once, status 128 + the signal by its own exit,
# the window gone, nothing printed, the settings file left alone.
for state in menu prompt running crash; do
    for sig in $SIGNALS; do
        fresh "$state"
        rm -f "$W/pid" "$W/end"
        (cd "$G" && exec "${RUN[@]}" ./coilgfx 2>"$W/err") &
        PID=$!
        gfx_reach "$state"
        mark_settings
        kill -s "$sig" "$(program_pid)"
        x_wait_exit "$PID"
        want=$((128 + $(kill -l "$sig")))
        [ "$X_STATUS" = "$want" ] || x_fail "coilgfx $state $sig: exit status $X_STATUS, want $want"
        ended_by_itself "$sig" || x_fail "coilgfx $state $sig: not its own exit"
        x_wait_no_window coilgfx
        [ ! -s "$W/err" ] || x_fail "coilgfx $state $sig: $(cat "$W/err")"
        [ "$(cat "$G/coil.cfg")" = $'stale\r' ] || x_fail "coilgfx $state $sig: settings written"
    done
    echo "ok   coilgfx $state: $SIGNALS"
done
echo "signals and window: ok"
