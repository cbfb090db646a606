#!/bin/bash
# Every file coiltxt opens, damaged in every way that makes sense for it, and what the player
# then meets, in a real terminal (tmux): the run-time's report with the right code and the
# file's name after the terminal has been given back, and that code as the exit status; the
# silent end of a changed strings file; the damaged-files screen of a changed guarded file; or
# the game going on with what the file's reading rules give. The settings file is never changed
# by a failure. The walls file is read at every game start, so its cases start a game.
# $1: the game folder, $2: the programs' folder (the check-file maker stands beside it).
set -u
shopt -s extglob
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_damage.sh"
MKCHECK=$(cd "$2/.." && pwd)/mkcheck

W=$(mktemp -d)
trap 'tmux_stop; rm -rf "$W"' EXIT
chmod 755 "$W"
cp -r "$1"/. "$W/base"
# No snakes and no random walls: the only full blocks of a game's first screen are then the
# walls of the walls file and the food.
sed -i -e '3s/.*/0\r/' -e '5s/.*/0\r/' "$W/base/coil.cfg"
G=$W/g
STRINGS=$W/base/coilstrs.txt
str() { sed -n "${1}p" "$STRINGS" | tr -d '\r'; }

# The full blocks on the screen.
blocks() { tmux_screen | grep -o '█' | wc -l; }
# Lines of the pane that hold anything.
pane_text() { tmux_screen | grep -v '^ *$'; }

# settings_are WANT WHAT: the settings file holds the lines WANT (line ends aside).
settings_are() {
    [ "$(tr -d '\r' <"$G/coil.cfg")" = "$1" ] || fail "$2 settings written as $(cat -A "$G/coil.cfg")"
}

# Checks of the cases whose outcome is the documented reading (called while the menu or the
# game is shown, and with "ended" once the program has quit).
settings_zero() {
    if [ "$1" = shown ]; then
        tmux_screen | grep -q "$(str 19)0" || fail "empty settings: snakes not shown as 0"
        tmux_screen | grep -q "$(str 20)0" || fail "empty settings: speed not shown as 0"
    else
        # Everything 0 or empty; the resolution read as 1 and the cell size corrected for it.
        local want
        want=$(printf '%s\n' 0 0 0 0 0 19 '' '' '' '' 0 0 0 0 0 0 0 1 0 0 0 0 0)
        settings_are "$want" empty
    fi
}
settings_cut() {
    [ "$1" = ended ] || return 0
    # Cut in the middle of player 1's key string: the half that is there, then nothing.
    local want
    want=$(sed -n 1,6p "$W/base/coil.cfg" | tr -d '\r'
           printf '%s\n' tf '' '' '' 0 0 0 0 0 0 0 1 0 0 0 0 0)
    settings_are "$want" cut
}
settings_long_key() {
    [ "$1" = ended ] || return 0
    local want
    want=$(sed -n 1,6p "$W/base/coil.cfg" | tr -d '\r'; printf '%0255d\n' 0 | tr 0 x
           sed -n '8,$p' "$W/base/coil.cfg" | tr -d '\r')
    settings_are "$want" "long key string"
}
settings_same() {
    [ "$1" = ended ] || return 0
    [ "$(tr -d '\r' <"$G/coil.cfg")" = "$(tr -d '\r' <"$W/base/coil.cfg")" ] ||
        fail "settings read differently: $(cat -A "$G/coil.cfg")"
    # Written back in the game's own form.
    [ "$(grep -c $'\r$' "$G/coil.cfg")" = 23 ] || fail "settings not written with CR LF"
}
# What stands at the name an older version wrote its new settings to is not written through
# and not taken away; the new settings are written all the same, and nothing is left beside.
beside_untouched() {
    [ "$1" = ended ] || return 0
    settings_same ended
    [ -e "$G/coil.cfg.new" ] || [ -L "$G/coil.cfg.new" ] || fail "coil.cfg.new taken away"
    [ -z "$(ls "$G" | grep -F 'coil.cfg.new.')" ] || fail "left beside: $(ls "$G")"
}
all_walls() {
    [ "$1" = shown ] || return 0
    [ "$(blocks)" = "$SHIPPED_BLOCKS" ] || fail "$(blocks) full blocks, want $SHIPPED_BLOCKS"
}
no_walls() {
    [ "$1" = shown ] || return 0
    [ "$(blocks)" = 1 ] || fail "$(blocks) full blocks, want only the food"
}
walls_cut() {
    [ "$1" = shown ] || return 0
    # Cut in the middle of file row 20 (screen row 21): no walls from row 22 on.
    local below
    below=$(tmux_screen | sed -n '22,48p' | grep -o '█' | wc -l)
    [ "$below" -le 1 ] || fail "$below full blocks below the cut"
    [ "$(blocks)" -gt 10 ] || fail "the walls above the cut are missing"
}
walls_long_row() {
    [ "$1" = shown ] || return 0
    # File row 9, 1 MiB of "1 ": a wall across the whole arena on screen row 10, the rest of
    # the line skipped.
    tmux_row 10 | grep -q '^│█\{78\}│$' || fail "row 10 is $(tmux_row 10)"
}
menu_strings() {
    [ "$1" = shown ] || return 0
    tmux_screen | grep -qF "$(str 19)" || fail "menu lines missing"
}

# start PREFIX...: coiltxt in the damaged folder, as the user PREFIX names.
start() {
    tmux_start tmux-256color "$G" "$@" ./coiltxt
}

# ended WANT_STATUS [REPORT]: the program ends with that status, the terminal is given back and
# the pane then holds one line matching the pattern REPORT, or nothing without one (no stray
# output, no sanitizer report).
ended() {
    local status text
    status=$(tmux_wait_exit 30) || fail "$label: did not end"
    [ "$status" = "$1" ] || fail "$label: exit status $status, want $1"
    tmux_terminal_restored || fail "$label: terminal not given back"
    text=$(pane_text)
    if [ -n "${2:-}" ]; then
        [ "$(wc -l <<<"$text")" = 1 ] && [[ $text == $2 ]] ||
            fail "$label: the pane shows \"$text\", want one line \"$2\""
    else
        [ -z "$text" ] || fail "$label: the pane shows \"$text\""
    fi
}

unchanged() {
    [ "$(settings_state)" = "$before" ] || fail "$label: settings file changed"
}

to_menu() {
    tmux_wait_for "MAIN MENU" 30 || fail "$label: no main menu"
}

# run_case FILE DAMAGE OUTCOME [CHECK]
# OUTCOME: io:CODE[:NAME] (at start-up), silent, damaged, menu, game, gameio:CODE (when a game
# starts), keyio:KEY:CODE[:NAME] (at a main-menu key), lateio:KEY:CODE (the file damaged while
# the main menu is shown, then the key). NAME is the damaged file unless given; "" is the empty
# name.
run_case() {
    local file=$1 dmg=$2 want=$3 check=${4:-} prefix=()
    label="$file $dmg"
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
    if [ "${want%%:*}" != lateio ]; then
        (cd "$G" && damage "$dmg" "$file") || fail "$label: could not damage the file"
    fi
    before=$(settings_state)
    start "${prefix[@]}"
    local kind a b c
    IFS=: read -r kind a b c <<<"$want"
    case $kind in
        io)
            # The name is the damaged file's unless given; "" stands for the empty name.
            local name=${b:-$file}
            [ "$name" = '""' ] && name=
            ended "$a" "$(report coiltxt "$a" "$name")"
            unchanged
            ;;
        silent)
            ended 1 ""
            unchanged
            ;;
        damaged)
            tmux_wait_for "$(str 13)" 30 || fail "$label: no damaged-files message"
            tmux_screen | grep -qF "$(str 14)" && tmux_screen | grep -qF "$(str 16)" ||
                fail "$label: message lines 14 and 16 missing"
            ! tmux_screen | grep -qF "$(str 15)" || fail "$label: message line 15 shown"
            tmux_keys a
            tmux_wait_read || fail "$label: first key not read"
            tmux_keys b
            tmux_wait_read || fail "$label: second key not read"
            [ -s "$TMUX_DIR/status" ] && fail "$label: ended before the third key"
            tmux_keys c
            ended 1 ""
            unchanged
            ;;
        menu)
            to_menu
            [ -n "$check" ] && $check shown
            tmux_keys 9
            ended 0 ""
            [ -n "$check" ] && $check ended
            ;;
        game)
            to_menu
            tmux_keys 1
            tmux_wait_row 1 "^┌─*┐$" 30 || fail "$label: no game"
            [ -n "$check" ] && $check shown
            tmux_keys Escape
            tmux_wait_for "$(str 66)" || fail "$label: no end screen"
            tmux_keys Enter
            to_menu
            tmux_keys 9
            ended 0 ""
            [ -n "$check" ] && $check ended
            ;;
        gameio)
            to_menu
            tmux_keys 1
            ended "$a" "$(report coiltxt "$a" "$file")"
            unchanged
            ;;
        keyio | lateio)
            to_menu
            if [ "$kind" = lateio ]; then
                (cd "$G" && damage "$dmg" "$file") || fail "$label: could not damage the file"
            fi
            tmux_keys "$a"
            local name=${c:-$file}
            [ "$name" = '""' ] && name=
            ended "$b" "$(report coiltxt "$b" "$name")"
            unchanged
            ;;
    esac
    tmux_stop
    echo "ok   $label: $want${check:+ ($check)}"
}

# The shipped walls as the first screen of a game shows them.
rm -rf "$G"
cp -r "$W/base" "$G"
start
tmux_wait_for "MAIN MENU" 30 || fail "no main menu"
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" 30 || fail "no game"
SHIPPED_BLOCKS=$(blocks)
tmux_stop

# Every case runs in a subshell of its own, so that one failure does not hide the others.
failed=0
while read -r file dmg want check; do
    case $file in '#'* | '') continue ;; esac
    (run_case "$file" "$dmg" "$want" "$check") || failed=$((failed + 1))
    tmux_stop
done <<'EOF'
# The strings file: read before anything else; a change makes the check fail.
coilstrs.txt  missing       io:2
coilstrs.txt  empty         io:2:coilstrs
coilstrs.txt  noperm        io:5
coilstrs.txt  folder        io:5
coilstrs.txt  fifo          io:5
coilstrs.txt  cut           silent
coilstrs.txt  garbage       io:2:coilstrs
coilstrs.txt  longline      silent
coilstrs.txt  cr            menu      menu_strings
coilstrs.txt  nofinal       silent
# Its check file.
coilstrs.chk  missing       io:2
coilstrs.chk  empty         io:100
coilstrs.chk  noperm        io:5
coilstrs.chk  folder        io:5
coilstrs.chk  cut           silent
coilstrs.chk  garbage       silent
coilstrs.chk  longline      silent
# The settings file, read at start-up (and after being written, at every game start).
coil.cfg      missing       io:2
coil.cfg      empty         menu      settings_zero
coil.cfg      noperm        io:5
coil.cfg      folder        io:5
coil.cfg      fifo          io:5
coil.cfg      cut:7         menu      settings_cut
coil.cfg      garbage       io:106
coil.cfg      longline:7    menu      settings_long_key
coil.cfg      longline:2:9  io:106
coil.cfg      letters:3     io:106
coil.cfg      cr            menu      settings_same
coil.cfg      nofinal       menu      settings_same
# The walls file, read when a game starts.
walls.txt     missing       gameio:2
walls.txt     empty         game      no_walls
walls.txt     noperm        gameio:5
walls.txt     folder        gameio:5
walls.txt     fifo          gameio:5
walls.txt     cut:23        game      walls_cut
walls.txt     garbage       gameio:106
walls.txt     longline:12:1_  game    walls_long_row
walls.txt     letters:10    gameio:106
walls.txt     cr            game      all_walls
walls.txt     nofinal       game      all_walls
# A page file (the main menu's), guarded: a change shows the damaged-files screen.
coilpg0.txt   missing       io:2
coilpg0.txt   empty         damaged
coilpg0.txt   noperm        io:5
coilpg0.txt   folder        io:5
coilpg0.txt   fifo          io:5
coilpg0.txt   cut           damaged
coilpg0.txt   garbage       damaged
coilpg0.txt   longline      damaged
coilpg0.txt   cr            menu
coilpg0.txt   nofinal       damaged
# A guarded file that no page shows.
coilpg7.txt   missing       io:2
coilpg7.txt   empty         damaged
coilpg7.txt   noperm        io:5
coilpg7.txt   folder        io:5
coilpg7.txt   cut           damaged
coilpg7.txt   garbage       damaged
coilpg7.txt   longline      damaged
coilpg7.txt   cr            menu
coilpg7.txt   nofinal       menu
# A guarded file's check file.
coilpg3.chk   missing       io:2
coilpg3.chk   empty         io:100
coilpg3.chk   noperm        io:5
coilpg3.chk   folder        io:5
coilpg3.chk   fifo          io:5
coilpg3.chk   cut           damaged
coilpg3.chk   garbage       damaged
coilpg3.chk   longline      damaged
# The page of main-menu key 5 taken away while the program runs.
coilpg3.txt   missing       lateio:5:2
coilpg3.txt   folder        lateio:5:5
# Whatever stands where an older version wrote the new settings is left alone, a link to a
# device included; a settings file that is a link to one is refused.
coil.cfg.new  folder        menu      beside_untouched
coil.cfg.new  fifo          menu      beside_untouched
coil.cfg.new  full          menu      beside_untouched
coil.cfg      full          io:5
# Damaged on purpose, with the check file made to match: the reading rules alone decide.
coilstrs.txt  cut:36+check  keyio:5:2:""
coilstrs.txt  longline:19+check  menu
coilpg0.txt   garbage+check menu
coilpg0.txt   longline+check     menu
coilpg0.txt   empty+check   menu
EOF

[ "$failed" = 0 ] || { echo "FAIL: $failed cases" >&2; exit 1; }
echo "coiltxt bad files: ok"
