#!/bin/bash
# Long games of four computer players at 128 ticks a second on random settings: coiltxt in
# tmux, then coilgfx under a virtual X server of its screen mode's size. A game that ends by
# itself (no room for a snake) is followed by the next one. At the end each program is quit
# from the main menu and must end with status 0, nothing on stderr (no sanitizer report) and a
# whole settings file.
# COIL_LONG_GAME_SECONDS: the playing time per program (default 20); COIL_LONG_GAME_ROUNDS: how
# many starts of each program, each with settings of its own, share that time (default 1);
# COIL_LONG_GAME_SEED: the settings drawn (default: new ones every run, printed).
# $1: the game folder.
set -u
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_x.sh"

SECONDS_EACH=${COIL_LONG_GAME_SECONDS:-20}
ROUNDS=${COIL_LONG_GAME_ROUNDS:-1}
SEED=${COIL_LONG_GAME_SEED:-$$}
RANDOM=$SEED
W=$(mktemp -d)
cleanup() { tmux_stop; x_stop; rm -rf "$W"; }
trap cleanup EXIT
G=$W/g
END_LINE=$(sed -n 66p "$1/coilstrs.txt" | tr -d '\r')

# A settings file of four computer players at 128 ticks a second, everything else drawn from
# the ranges the menus allow (the cell size from the smaller quarter of its range, or four
# snakes would find no room most of the time). Prints the screen mode's size.
random_settings() {
    local widths=(0 640 800 1024 1280) heights=(0 480 600 768 1024)
    local res=$((RANDOM % 4 + 1))
    local lo=$(((widths[res] + 79) / 80)) hi=$((widths[res] / 10))
    local es=$((lo + RANDOM % ((hi - lo) / 4 + 1)))
    printf '%s\r\n' 128 7 4 4 $((RANDOM % 251)) $es tfhg wads ijlk 8465 \
        $((RANDOM % 2)) $((RANDOM % 2)) $((RANDOM % 2)) $((RANDOM % 11)) $((RANDOM % 11)) \
        $((RANDOM % 10001)) $((RANDOM % 2)) $res $((RANDOM % 2)) $((RANDOM % 2)) \
        $((RANDOM % 1001)) $((RANDOM % 11)) $((RANDOM % 2)) >"$G/coil.cfg"
    echo "${widths[res]}x${heights[res]}"
}

fresh() {
    rm -rf "$G"
    cp -r "$1"/. "$G"
    MODE=$(random_settings)
    echo "settings (seed $SEED): $(tr -d '\r' <"$G/coil.cfg" | tr '\n' ' ')"
}

settings_whole() {
    [ "$(grep -c $'\r$' "$G/coil.cfg")" = 23 ] && [ "$(sed -n 3p "$G/coil.cfg")" = $'4\r' ]
}

# The tick delay the program wrote at its end: at 128 ticks a second it settles at about 7 ms
# when the machine keeps up, and at 1 ms when it does not.
delay() { sed -n 2p "$G/coil.cfg" | tr -d '\r'; }

round_seconds=$((SECONDS_EACH / ROUNDS))

# ---- coiltxt ----
txt_in_game() { tmux_row 1 | grep -q '^┌─*┐$'; }
txt_at_end() { ! txt_in_game && tmux_screen | grep -qF "$END_LINE"; }
_txt_game_or_end() { txt_in_game || txt_at_end; }
# Starts a game and lets it go on; a game without room for the snakes shows its end screen at
# once.
txt_start_game() {
    tmux_keys 1
    tmux_poll 20 _txt_game_or_end || fail "no game"
    # What the game showed when it went on, to see that it did.
    first=$(tmux_screen)
    txt_in_game && tmux_keys /
    return 0
}
for ((round = 1; round <= ROUNDS; ++round)); do
    fresh "$1"
    tmux_start tmux-256color "$G" ./coiltxt
    tmux_wait_for "MAIN MENU" 20 || fail "no main menu"
    txt_start_game
    games=1
    end=$(($(date +%s) + round_seconds))
    while [ "$(date +%s)" -lt "$end" ]; do
        [ -s "$TMUX_DIR/status" ] && fail "coiltxt ended during a game: $(cat "$TMUX_DIR/status")"
        if txt_at_end; then
            # No room for a snake: the end screen; on to the next game.
            tmux_keys Enter
            tmux_wait_for "MAIN MENU" 20 || fail "no main menu after a game"
            txt_start_game
            games=$((games + 1))
        fi
        sleep 1
    done
    if txt_in_game; then
        [ "$(tmux_screen)" != "$first" ] || fail "coiltxt: the game stood still"
        tmux_keys Escape
    fi
    tmux_wait_for "$END_LINE" 20 || fail "no end screen"
    tmux_keys Enter
    tmux_wait_for "MAIN MENU" 20 || fail "no main menu at the end"
    tmux_keys 9
    status=$(tmux_wait_exit 30) || fail "coiltxt did not quit"
    [ "$status" = 0 ] || fail "coiltxt ended with $status"
    tmux_terminal_restored || fail "terminal not given back"
    [ -z "$(tmux_screen | grep -v '^ *$')" ] || fail "output after the end: $(tmux_screen)"
    settings_whole || fail "settings file $(cat -A "$G/coil.cfg")"
    tmux_stop
    echo "ok   coiltxt: ${round_seconds} s, $games games, delay calibrated to $(delay) ms"
done

# ---- coilgfx ----
# A game shows walls (dark grey) or the open border's dashed line (light grey); the end screen
# and the menus show neither.
gfx_in_game() {
    import -display "$DISPLAY" -window root png:- | convert - -unique-colors txt:- |
        grep -qE '#(555555|AAAAAA)'
}
screen_sum() { import -display "$DISPLAY" -window root -depth 8 rgb:- | md5sum; }
gfx_at_end() { ! gfx_in_game && _x_pixel_is 9 460 '#FFFFFF'; }
_gfx_changed() { [ "$(screen_sum)" != "$1" ]; }
_gfx_game_or_end() { gfx_in_game || gfx_at_end; }
gfx_start_game() {
    local menu
    menu=$(screen_sum)
    x_key 1
    x_poll 20 _gfx_changed "$menu" && x_poll 20 _gfx_game_or_end || x_fail "no game"
    first=$(screen_sum)
    gfx_in_game && x_key slash
    return 0
}
for ((round = 1; round <= ROUNDS; ++round)); do
    fresh "$1"
    x_start "$MODE"
    trap cleanup EXIT
    (cd "$G" && exec ./coilgfx 2>"$W/err") &
    PID=$!
    x_wait_window coilgfx >/dev/null
    x_focus
    x_wait_pixel 8 10 '#FFFFFF'
    gfx_start_game
    games=1
    end=$(($(date +%s) + round_seconds))
    while [ "$(date +%s)" -lt "$end" ]; do
        kill -0 "$PID" 2>/dev/null || x_fail "coilgfx ended during a game: $(cat "$W/err")"
        if gfx_at_end; then
            x_key Return
            x_wait_pixel 8 10 '#FFFFFF'
            gfx_start_game
            games=$((games + 1))
        fi
        sleep 1
    done
    if gfx_in_game; then
        [ "$(screen_sum)" != "$first" ] || x_fail "coilgfx: the game stood still"
        x_key Escape
    fi
    x_wait_pixel 9 460 '#FFFFFF'
    x_key Return
    x_wait_pixel 8 10 '#FFFFFF'
    x_key 9
    x_wait_exit "$PID"
    [ "$X_STATUS" = 0 ] || x_fail "coilgfx ended with $X_STATUS: $(cat "$W/err")"
    [ ! -s "$W/err" ] || x_fail "coilgfx: $(cat "$W/err")"
    settings_whole || x_fail "settings file $(cat -A "$G/coil.cfg")"
    x_stop
    echo "ok   coilgfx: ${round_seconds} s at $MODE, $games games, delay calibrated to $(delay) ms"
done
echo "long games: ok"
