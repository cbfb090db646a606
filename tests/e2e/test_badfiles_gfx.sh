#!/bin/bash
# Damaged files met by coilgfx under a virtual X server: one case of each outcome and of each
# kind of file (the outcomes come from the files layer that coiltxt shares, whose whole matrix
# is test_badfiles_txt.sh). A failure closes the window, prints the run-time's one-line report
# and ends with its code; the settings file is left as it was.
# $1: the game folder, $2: the programs' folder (the check-file maker stands beside it).
set -u
shopt -s extglob
. "$(dirname "$0")/lib_x.sh"
. "$(dirname "$0")/lib_damage.sh"
MKCHECK=$(cd "$2/.." && pwd)/mkcheck

W=$(mktemp -d)
cleanup() { x_stop; rm -rf "$W"; }
chmod 755 "$W"
cp -r "$1"/. "$W/base"
# No random walls: the walls file's are the only ones inside the border.
sed -i -e '5s/.*/0\r/' "$W/base/coil.cfg"
G=$W/g
x_start 640x480
trap cleanup EXIT
STRINGS=$W/base/coilstrs.txt

fail() { echo "FAIL: $label: $*" >&2; exit 1; }

# ended STATUS [REPORT]: the program ends with that status, its window is gone, and stderr holds
# one line matching REPORT, or nothing (no sanitizer report either).
ended() {
    local text
    x_poll 30 eval "! kill -0 $PID 2>/dev/null" || fail "did not end"
    wait "$PID"
    local status=$?
    [ "$status" = "$1" ] || fail "exit status $status, want $1: $(cat "$W/err")"
    x_wait_no_window coilgfx
    text=$(cat "$W/err")
    if [ -n "${2:-}" ]; then
        [ "$(wc -l <<<"$text")" = 1 ] && [[ $text == $2 ]] || fail "stderr \"$text\", want \"$2\""
    else
        [ -z "$text" ] || fail "stderr \"$text\""
    fi
}

unchanged() { [ "$(settings_state)" = "$before" ] || fail "settings file changed"; }

window() {
    x_wait_window coilgfx >/dev/null
    x_focus
}
# The main menu's first line starts at the top left with a lit "M".
to_menu() {
    window
    x_poll 30 _x_pixel_is 8 10 '#FFFFFF' || fail "no main menu"
}
# A game: the border wall in the top-left cell.
to_game() {
    x_key 1
    x_poll 30 _x_pixel_is 4 4 '#555555' || fail "no game"
}
lit() {
    import -display "$DISPLAY" -window root png:- |
        convert - -threshold 50% -format '%[fx:int(mean*w*h)]' info:
}

# Checks of documented readings.
settings_zero() {
    local want
    want=$(printf '%s\n' 0 0 0 0 0 19 '' '' '' '' 0 0 0 0 0 0 0 1 0 0 0 0 0)
    [ "$(tr -d '\r' <"$G/coil.cfg")" = "$want" ] ||
        fail "settings written as $(cat -A "$G/coil.cfg")"
}
# File row 9 of 1 MiB of "1 ": a wall across the arena in cell row 9 (pixels 72 to 79).
walls_long_row() {
    local x
    for x in 12 164 324 476 628; do
        _x_pixel_is "$x" 76 '#555555' || fail "no wall at ($x, 76)"
    done
}

run_case() {
    local file=$1 dmg=$2 want=$3 check=${4:-} prefix=() kind a b c
    label="$file $dmg"
    PID=
    trap '[ -n "$PID" ] && kill "$PID" 2>/dev/null' EXIT
    rm -rf "$G"
    cp -r "$W/base" "$G"
    if [ "$dmg" = noperm ]; then
        local p
        if ! p=$(unprivileged_prefix); then
            echo "SKIP $label: running as root without setpriv, permissions bind nobody"
            return
        fi
        read -ra prefix <<<"$p"
        [ ${#prefix[@]} -gt 0 ] && chown -R nobody: "$G"
    fi
    (cd "$G" && damage "$dmg" "$file") || fail "could not damage the file"
    before=$(settings_state)
    : >"$W/err"
    chmod 666 "$W/err"
    (cd "$G" && exec "${prefix[@]}" ./coilgfx 2>"$W/err") &
    PID=$!
    IFS=: read -r kind a b c <<<"$want"
    case $kind in
        io)
            ended "$a" "$(report coilgfx "$a" "${b:-$file}")"
            unchanged
            ;;
        silent)
            ended 1
            unchanged
            ;;
        damaged)
            window
            x_poll 30 _x_pixel_is 1 1 '#FFFFFF' || fail "no damaged-files message"
            x_key a
            x_key b
            local base
            base=$(lit)
            x_poll 30 eval "[ \$(lit) -gt $((base + 500)) ]" || fail "no crash screen"
            kill -0 "$PID" 2>/dev/null || fail "ended before the third key"
            x_key c
            ended 1
            unchanged
            ;;
        menu)
            to_menu
            x_key 9
            ended 0
            [ -n "$check" ] && $check
            ;;
        game)
            to_menu
            to_game
            [ -n "$check" ] && $check
            x_key Escape
            x_poll 30 _x_pixel_is 9 460 '#FFFFFF' || fail "no end screen"
            x_key Return
            x_poll 30 _x_pixel_is 8 10 '#FFFFFF' || fail "not back at the main menu"
            x_key 9
            ended 0
            ;;
        keyio)
            to_menu
            x_key "$a"
            local name=${c:-$file}
            [ "$name" = '""' ] && name=
            ended "$b" "$(report coilgfx "$b" "$name")"
            unchanged
            ;;
    esac
    echo "ok   $label: $want${check:+ ($check)}"
}

failed=0
while read -r file dmg want check; do
    case $file in '#'* | '') continue ;; esac
    (run_case "$file" "$dmg" "$want" "$check") || failed=$((failed + 1))
done <<'EOF'
coilstrs.txt  missing         io:2
coilstrs.txt  cut             silent
coilstrs.txt  garbage         io:2:coilstrs
coilstrs.chk  empty           io:100
coil.cfg      missing         io:2
coil.cfg      noperm          io:5
coil.cfg      folder          io:5
coil.cfg      fifo            io:5
coil.cfg      letters:3       io:106
coil.cfg      empty           menu    settings_zero
coil.cfg      cr              menu
walls.txt     missing         keyio:1:2
walls.txt     garbage         keyio:1:106
walls.txt     longline:12:1_  game    walls_long_row
walls.txt     empty           game
coilpg0.txt   cut             damaged
coilpg0.txt   folder          io:5
coilpg3.chk   missing         io:2
coilpg0.txt   garbage+check   menu
coilpg0.txt   longline+check  menu
coilstrs.txt  cut:36+check    keyio:5:2:""
coil.cfg.new  full            menu
coil.cfg      full            io:5
EOF
[ "$failed" = 0 ] || { echo "FAIL: $failed cases" >&2; exit 1; }
echo "coilgfx bad files: ok"
