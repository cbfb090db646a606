#!/bin/bash
# The installed game: `cmake --install` of the build tree to a prefix (blanks in every path), then
# the launchers as a user meets them. The first start makes the user's game folder from the
# installed data and the game writes its settings there; a second start, after the prefix has
# been moved and through a link to the launcher, keeps the settings and walls the user changed
# and repairs a checked file the user damaged (a folder in its place too); coilgfx plays in the
# same folder; two launchers started at once on a new folder both get it whole; the installed
# files are never touched.
# $1: the game folder, $2: the programs' folder (the build tree is its parent).
set -u
GAME=$1
BUILD=$2/..
. "$(dirname "$0")/lib_tmux.sh"
. "$(dirname "$0")/lib_x.sh"

work=$(mktemp -d)
cleanup() {
    tmux_stop
    x_stop
    chmod -R u+w "$work"
    rm -rf "$work"
}
trap cleanup EXIT
prefix="$work/pre fix"
home="$work/ho me"
elsewhere="$work/some where"
mkdir -p "$home" "$elsewhere" || fail "cannot make the test folders"

cmake --install "$BUILD" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"

# What was installed: launchers, programs, every data and check file of the game folder.
for f in bin/coilgfx bin/coiltxt libexec/coil/coilgfx libexec/coil/coiltxt; do
    [ -x "$prefix/$f" ] || fail "$f is not installed"
done
share="$prefix/share/coil"
for f in "$share"/*; do
    name=${f##*/}
    [ -f "$GAME/$name" ] || fail "$name is installed but not in the game folder"
    # The settings come from data/, not from a game folder someone may have played in.
    [ "$name" = coil.cfg ] || cmp -s "$f" "$GAME/$name" || fail "installed $name differs"
done
for f in "$GAME"/*.txt "$GAME"/*.chk "$GAME"/*.cfg; do
    [ -f "$share/${f##*/}" ] || fail "${f##*/} is not installed"
done
# The browser build that a coilgfx host serves, once it is built (make web).
if [ -f "$GAME/site/coilweb.wasm" ]; then
    diff -r "$prefix/share/coilweb" "$GAME/site" >/dev/null ||
        fail "share/coilweb is not the browser build"
fi

desktop="$prefix/share/applications/coilgfx.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
grep -qxF "Exec=\"$prefix/bin/coilgfx\"" "$desktop" || fail "desktop entry: $(grep Exec "$desktop")"
grep -qx 'Terminal=false' "$desktop" || fail "desktop entry: Terminal"
grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "desktop entry: Categories"
grep -qx 'Icon=coilgfx' "$desktop" || fail "desktop entry: Icon"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry does not validate"
fi
icon="$prefix/share/icons/hicolor/64x64/apps/coilgfx.png"
# PNG signature, then the IHDR chunk with width and height 64.
[ "$(od -An -tx1 -N24 "$icon" | tr -d ' \n')" = \
    89504e470d0a1a0a0000000d494844520000004000000040 ] || fail "the icon is not a 64 x 64 PNG"

# The manual page (coiltxt's points to coilgfx's), the software-centre data, the behaviour notes.
for page in coilgfx coiltxt; do
    (cd "$prefix/share/man" && MANWIDTH=80 man --warnings -l "man6/$page.6" 2>&1 >/dev/null) |
        grep . && fail "man $page warns or fails"
    (cd "$prefix/share/man" && man -l "man6/$page.6" 2>/dev/null) | grep -q "^EXIT STATUS" ||
        fail "man $page shows no EXIT STATUS"
done
ls "$prefix"/share/metainfo/*.metainfo.xml >/dev/null || fail "no software-centre data"
cmp -s "$prefix/share/doc/coil/behaviour.md" "$(dirname "$0")/../../docs/behaviour.md" ||
    fail "the behaviour notes are not installed"

# Every name, mode, size, time and content of the installed tree, to show nothing touches it; it
# is also made read-only, as a system-wide install is to its users.
snapshot() {
    (cd "$prefix" && find . -printf '%p %M %s %T@\n' | sort &&
        find . -type f -exec cksum {} + | sort)
}
chmod -R a-w "$prefix"
before=$(snapshot)

user_game="$home/.local/share/coil"

# The folder a launcher was started from stays empty.
nothing_left_elsewhere() {
    local left
    left=$(ls -A "$elsewhere")
    [ -z "$left" ] || fail "files left where the game was started: $left"
}

# First start, from the PATH, in another folder: the game folder is made with every installed
# file, each the user's to write. The settings file is taken away while the menu is up, so
# that only the game's own rewrite at quitting can bring it back.
tmux_start tmux-256color "$elsewhere" env -u XDG_DATA_HOME "HOME=$home" \
    "PATH=$prefix/bin:$PATH" coiltxt
tmux_wait_for "MAIN MENU" 20 || fail "first start: no main menu"
for f in "$share"/*; do
    name=${f##*/}
    cmp -s "$f" "$user_game/$name" || fail "first start: $name not copied into the game folder"
    [ "$(stat -c %A "$user_game/$name" | cut -c3)" = w ] || fail "$name is read-only for the user"
done
rm "$user_game/coil.cfg"
tmux_keys 9
status=$(tmux_wait_exit 20) || fail "first start: no exit after 9"
[ "$status" = 0 ] || fail "first start: exit status $status"
[ "$(wc -l <"$user_game/coil.cfg")" -eq 23 ] || fail "the game wrote no settings in the game folder"
nothing_left_elsewhere
[ "$(snapshot)" = "$before" ] || fail "the first start changed the installed files"

# The user changes the speed and the walls and damages a checked file and a check file.
sed -i '1s/^[0-9]*/77/' "$user_game/coil.cfg"
cp "$user_game/coil.cfg" "$work/coil.cfg"
printf '1111\r\n' >"$user_game/walls.txt"
cp "$user_game/walls.txt" "$work/walls.txt"
printf 'damaged\r\n' >>"$user_game/coilpg0.txt"
rm "$user_game/coilpg3.chk"

# Second start: the prefix has moved, the launcher is reached through a relative link in another
# folder.
moved="$work/moved pre fix"
mv "$prefix" "$moved" || fail "cannot move the prefix"
prefix=$moved
share="$prefix/share/coil"
links="$work/links/my bin"
mkdir -p "$links" && ln -s "../../moved pre fix/bin/coiltxt" "$links/coiltxt"
tmux_start tmux-256color "$elsewhere" sh -c 'exec "$@" 2>"$0"' "$work/launch.err" \
    env -u XDG_DATA_HOME "HOME=$home" "$links/coiltxt"
tmux_wait_for "MAIN MENU" 20 || fail "second start: no main menu"
tmux_screen | grep -q "Speed (ticks/s): *77" || fail "second start: the user's speed is lost"
tmux_keys 9
status=$(tmux_wait_exit 20) || fail "second start: no exit after 9"
[ "$status" = 0 ] || fail "second start: exit status $status"
cmp -s "$work/coil.cfg" "$user_game/coil.cfg" || fail "the user's settings did not survive"
cmp -s "$work/walls.txt" "$user_game/walls.txt" || fail "the user's walls were overwritten"
for f in coilpg0.txt coilpg3.chk; do
    cmp -s "$share/$f" "$user_game/$f" || fail "the damaged $f was not repaired"
done
# The launcher tells what it repairs, in its own words.
said_only() {
    local want
    for want in "$@"; do
        grep -qF -- "$want" "$work/launch.err" || fail "the launcher did not say \"$want\": $(cat "$work/launch.err")"
    done
    [ "$(grep -cvF -e "coiltxt: " "$work/launch.err")" = 0 ] ||
        fail "the launcher let another tool speak: $(cat "$work/launch.err")"
}
said_only "coilpg0.txt in $user_game is not the installed one; putting the installed coilpg0.txt and coilpg0.chk in their place"
nothing_left_elsewhere
[ "$(snapshot)" = "$before" ] || fail "the second start changed the installed files"

# A data directory of the user's own choice.
tmux_start tmux-256color "$elsewhere" env "HOME=$home" "XDG_DATA_HOME=$work/my data" \
    "$prefix/bin/coiltxt"
tmux_wait_for "MAIN MENU" 20 || fail "XDG_DATA_HOME: no main menu"
tmux_keys 9
tmux_wait_exit 20 >/dev/null || fail "XDG_DATA_HOME: no exit after 9"
cmp -s "$share/walls.txt" "$work/my data/coil/walls.txt" || fail "XDG_DATA_HOME: no game folder"

# coilgfx plays in the same game folder as coiltxt.
x_start 640x480
trap cleanup EXIT
cp "$user_game/coil.cfg" "$work/coil.cfg"
(cd "$elsewhere" && exec env -u XDG_DATA_HOME "HOME=$home" "PATH=$prefix/bin:$PATH" coilgfx) \
    2>"$work/stderr" &
pid=$!
x_wait_window coilgfx >/dev/null
x_focus
# The prompt of the menu's command line.
x_wait_pixel 9 460 '#FFFFFF'
rm "$user_game/coil.cfg"
x_key 9
x_wait_exit "$pid"
[ "$X_STATUS" -eq 0 ] || fail "coilgfx ended with $X_STATUS: $(cat "$work/stderr")"
cmp -s "$work/coil.cfg" "$user_game/coil.cfg" || fail "coilgfx did not write the settings there"
nothing_left_elsewhere
[ "$(snapshot)" = "$before" ] || fail "coilgfx changed the installed files"

# A folder standing where a checked file or its check file should be is replaced by the copy.
rm -f "$user_game/coilpg1.txt" "$user_game/coilpg2.chk"
mkdir -p "$user_game/coilpg1.txt/inside" "$user_game/coilpg2.chk"
tmux_start tmux-256color "$elsewhere" sh -c 'exec "$@" 2>"$0"' "$work/launch.err" \
    env -u XDG_DATA_HOME "HOME=$home" "$prefix/bin/coiltxt"
tmux_wait_for "MAIN MENU" 20 || fail "folders in place of files: no main menu"
tmux_keys 9
status=$(tmux_wait_exit 20) || fail "folders in place of files: no exit after 9"
[ "$status" = 0 ] || fail "folders in place of files: exit status $status"
for f in coilpg1.txt coilpg2.chk; do
    cmp -s "$share/$f" "$user_game/$f" || fail "the folder in place of $f was not replaced"
done
said_only "a folder stands in the place of coilpg1.txt in $user_game; taking it away" \
    "a folder stands in the place of coilpg2.chk in $user_game; taking it away"

# Two launchers started together on a game folder not made yet both fill it and start the game
# (which, given no terminal, refuses at once with its own report).
refusal="coiltxt: error 1: standard input and output must be a terminal"
for round in $(seq 30); do
    fresh_home="$work/race/$round"
    mkdir -p "$fresh_home"
    pids=()
    for n in 1 2; do
        env -u XDG_DATA_HOME "HOME=$fresh_home" "$prefix/bin/coiltxt" </dev/null \
            >/dev/null 2>"$work/race/$round.$n" &
        pids+=($!)
    done
    wait "${pids[@]}"
    for n in 1 2; do
        [ "$(cat "$work/race/$round.$n")" = "$refusal" ] ||
            fail "two launchers, round $round: $(cat "$work/race/$round.$n")"
    done
    for f in "$share"/*; do
        cmp -s "$f" "$fresh_home/.local/share/coil/${f##*/}" ||
            fail "two launchers, round $round: ${f##*/} not in the game folder"
    done
    left=$(ls -A "$fresh_home/.local/share/coil" | grep '^\.' || true)
    [ -z "$left" ] || fail "two launchers, round $round: left behind: $left"
done
[ "$(snapshot)" = "$before" ] || fail "the launchers changed the installed files"

# The launcher passes --replay on; a recording named relative to where it was started is found.
replays="$work/re plays"
mkdir -p "$replays"
cp "$(dirname "$0")/../golden/coiltxt_arrows_relative_buffered.rec" "$replays/a game.rec"
tmux_start tmux-256color "$replays" env -u XDG_DATA_HOME "HOME=$home" "$prefix/bin/coiltxt" \
    --replay "a game.rec"
tmux_wait_row 1 "^┌─*┐$" 20 || fail "replay through the launcher: no arena"
tmux_keys Escape
tmux_wait_for "Press Enter" 20 || fail "replay through the launcher: Esc did not end it"
tmux_keys Enter
status=$(tmux_wait_exit 20) || fail "replay through the launcher: no exit"
[ "$status" = 0 ] || fail "replay through the launcher: exit status $status"

# A recording in neither place: the report names both, with the status of a missing file, and
# the folder it was started in stays as it was.
out=$(cd "$replays" && env -u XDG_DATA_HOME "HOME=$home" "$prefix/bin/coiltxt" \
    --replay nothere.rec 2>&1 </dev/null)
status=$?
[ "$status" = 2 ] || fail "missing recording: exit status $status ($out)"
[ "$out" = "coiltxt: I/O error 2 (file not found): cannot open \"nothere.rec\": it is neither in $replays nor in the game folder $user_game" ] ||
    fail "missing recording: \"$out\""
[ "$(ls -A "$replays")" = "a game.rec" ] || fail "missing recording: files left: $(ls -A "$replays")"

echo "install: ok"
