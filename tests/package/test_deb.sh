#!/bin/bash
# The Debian package as a system and a player meet it: built by dpkg-buildpackage with its own
# tests, as `make deb` builds it, from a copy without npm packages, lintian with
# no error or warning left, both desktop entries, the icons, the documents, the software-centre
# data (pedantic, no network) and both manual pages valid; installed with dpkg, both
# programs played from /usr/games by an unprivileged user (the main menu, a game started and
# ended, 9 to quit, the game folder made under their home and theirs), then removed and purged
# with nothing of the package left but that game folder.
#
# Skipped where there is no dpkg; the install part also where there is neither root nor sudo
# without a password. Run as root (as in CI), it plays as a user made for the test and deleted
# at the end; with sudo, as the caller with a home folder of the test's own.
# $1: the build folder, where the .deb goes; $2: parallel jobs for the build.
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$here/../e2e/lib_tmux.sh"
. "$here/../e2e/lib_x.sh"

skip() {
    echo "SKIP: $*"
    exit 0
}
command -v dpkg-buildpackage >/dev/null ||
    skip "no dpkg here: the Debian package is neither built nor installed"

build=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${2:-1}
work=$(mktemp -d)
chmod 755 "$work"
user=""
installed=""
pid=""
cleanup() {
    tmux_stop
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid"
    x_stop
    [ -n "$installed" ] && $SUDO dpkg --purge coil >/dev/null 2>&1
    [ -n "$user" ] && userdel --force --remove "$user" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
SUDO=""

version=$(dpkg-parsechangelog -l "$top/debian/changelog" -SVersion)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$build/coil_${version}_$arch.deb
# The package's tests run in its build (the layer check among them walks a tree with
# dpkg-buildpackage's build folder in it): a nocheck asked for from outside is not taken.
DEB_BUILD_OPTIONS=$(printf '%s\n' ${DEB_BUILD_OPTIONS-} | grep -vx nocheck | tr '\n' ' ')
export DEB_BUILD_OPTIONS
unset DEB_BUILD_PROFILES
"$top/tools/build-deb.sh" "$build" "$jobs" >"$work/build.log" 2>&1 ||
    fail "the package does not build: $(tail -n 30 "$work/build.log")"
grep -q 'tests passed' "$work/build.log" || fail "the package's build ran no tests"
[ -f "$deb" ] || fail "no $deb after the build"
echo "package: $deb, $(stat -c %s "$deb") bytes," \
    "installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"

# Library dependencies come from the libraries linked, not from a list.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libncursesw6 libc6; do
    case $depends in *"$lib "*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done

# Every tag lintian finds is shown; an error or a warning that is not overridden fails.
lintian --info --display-info --pedantic --display-experimental --show-overrides --fail-on error,warning \
    "$build/deb/coil_${version}_$arch.changes" >"$work/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$work/lintian.log")"
grep -v '^N:' "$work/lintian.log" | grep -v 'root privileges' | sed 's/^/lintian: /'

# The copy the package was built from holds no npm packages of the browser tests.
copy=$build/deb/coil-$version
[ -d "$copy" ] || fail "no build copy $copy"
[ -z "$(find "$copy" -name node_modules -print -quit)" ] || fail "node_modules in $copy"

# The documents, from the package's own files.
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "cannot unpack $deb"
for program in coilgfx coiltxt; do
    entry=$root/usr/share/applications/$program.desktop
    desktop-file-validate "$entry" || fail "the desktop entry of $program does not validate"
    grep -qxF "Exec=\"/usr/games/$program\"" "$entry" ||
        fail "the desktop entry of $program starts $(grep Exec= "$entry")"
done
grep -qx 'Terminal=true' "$root/usr/share/applications/coiltxt.desktop" ||
    fail "the desktop entry of coiltxt opens no terminal"
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
    [ -f "$root/usr/share/icons/hicolor/$size/apps/coilgfx.png" ] || fail "no $size icon"
done
[ -f "$root/usr/share/icons/hicolor/scalable/apps/coilgfx.svg" ] || fail "no scalable icon"
for doc in README.md behaviour.md recording.md; do
    [ -f "$root/usr/share/doc/coil/$doc.gz" ] || [ -f "$root/usr/share/doc/coil/$doc" ] ||
        fail "$doc is not in /usr/share/doc/coil"
done
cmp -s "$root/usr/share/doc/coil/copyright" "$top/debian/copyright" || fail "no copyright file"
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "the software-centre data does not validate: $(cat "$work/appstream.log")"
sed 's/^/appstream: /' "$work/appstream.log"
grep -q '<launchable type="desktop-id">coilgfx.desktop</launchable>' "$metainfo" ||
    fail "the software-centre data does not name the desktop entry"
grep -q "<release version=\"$version\"" "$metainfo" ||
    fail "the software-centre data is not for version $version"
for page in coilgfx coiltxt; do
    file=$root/usr/share/man/man6/$page.6.gz
    [ -e "$file" ] || fail "no manual page $page(6)"
    text=$(MANWIDTH=80 man --warnings -l "$file" 2>"$work/man.err") ||
        fail "man $page: $(cat "$work/man.err")"
    [ -s "$work/man.err" ] && fail "man $page warns: $(cat "$work/man.err")"
    for section in SYNOPSIS OPTIONS "THE GAME FOLDER" "KEYS IN A GAME" MENUS "THE WINDOW" \
        "THE TERMINAL" "GAME CONTROLLERS" REPLAYS "EXIT STATUS" FILES "SEE ALSO"; do
        grep -q "^$section" <<<"$text" || fail "man $page has no $section"
    done
    grep -qF "coil $version" <<<"$text" || fail "man $page is not for version $version"
done

# Installing it changes the system: only as root or through sudo, one run at a time.
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || skip "neither root nor sudo: the package is not installed"
    SUDO="sudo -n"
fi
exec 8>/tmp/coil-package-test.lock
flock -w 600 8 || fail "another run of this test holds /tmp/coil-package-test.lock"
state=$(dpkg-query -W -f='${db:Status-Status}' coil 2>/dev/null)
[ -z "$state" ] || [ "$state" = not-installed ] ||
    fail "the package coil is $state here already: remove it first (this test purges it)"

# What of the package's folders there is before, and every name with "coil" in the system's own
# folders, for what must be gone after the purge.
dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | sed 's#/$##; s#^$#/#' >"$work/paths"
while read -r p; do [ -e "$p" ] && echo "$p"; done <"$work/paths" >"$work/before"
coil_names() {
    find /usr /etc /opt /var/lib /var/games /var/cache/man -xdev -name '*coil*' 2>/dev/null | sort
}
coil_names >"$work/names-before"

# apt as a player would use it, from the file alone; it waits while others hold the lock of dpkg.
apt() {
    local what=$1
    shift
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get "$what" -y -q \
        -o DPkg::Lock::Timeout=300 "$@" >"$work/apt.log" 2>&1 ||
        fail "apt-get $what $*: $(cat "$work/apt.log")"
}
installed=yes
apt install "$deb"
for f in /usr/games/coilgfx /usr/games/coiltxt /usr/libexec/coil/coilgfx \
    /usr/libexec/coil/coiltxt; do
    [ -x "$f" ] || fail "$f is not installed"
done
for f in coilstrs.txt coilstrs.chk coil.cfg walls.txt coilpg0.txt coilpg0.chk; do
    [ -f "/usr/share/games/coil/$f" ] || fail "/usr/share/games/coil/$f is not installed"
done
# coiltxt(6) is a link to coilgfx(6).
for page in coilgfx coiltxt; do
    [ "$(man -w "$page" 2>/dev/null)" = /usr/share/man/man6/coilgfx.6.gz ] ||
        fail "man does not find $page(6)"
done

# The player: a user of the test's own when run as root.
if [ "$(id -u)" -eq 0 ]; then
    user=coilpkg$$
    useradd --create-home --shell /bin/sh --user-group "$user" || fail "cannot make a user"
    home=$(getent passwd "$user" | cut -d: -f6)
    owner=$user
    player=(runuser -u "$user" --)
else
    home=$work/home
    mkdir "$home"
    owner=$(id -un)
    player=()
fi
player+=(env -u XDG_DATA_HOME "HOME=$home" PATH=/usr/local/bin:/usr/bin:/bin:/usr/games)
game=$home/.local/share/coil

# coiltxt from the PATH: the main menu, then a game of the shipped settings (a computer player
# and a human), ended with Esc; 9 quits and writes the settings in the player's game folder.
tmux_start tmux-256color / "${player[@]}" coiltxt
tmux_wait_for "MAIN MENU" 20 || fail "coiltxt: no main menu"
[ -f "$game/coilstrs.txt" ] || fail "coiltxt: no game folder $game"
tmux_keys 1
tmux_wait_row 1 "^┌─*┐$" || fail "coiltxt: the game did not start"
tmux_keys /
tmux_keys Escape
tmux_wait_gone "└" || fail "coiltxt: the game did not end"
tmux_keys Enter
tmux_wait_for "MAIN MENU" || fail "coiltxt: not back at the main menu"
tmux_keys 9
status=$(tmux_wait_exit 20) || fail "coiltxt: no exit after 9"
[ "$status" = 0 ] || fail "coiltxt: exit status $status"
tmux_stop
[ "$(wc -l <"$game/coil.cfg")" -eq 23 ] || fail "coiltxt wrote no settings in $game"
bad=$(find "$home/.local" ! -user "$owner")
[ -z "$bad" ] || fail "not the player's own: $bad"

# coilgfx from the PATH in the same game folder: the main menu (its prompt), a game with both
# snakes drawn and moving once a key starts it, Esc, Enter, 9.
x_start 640x480
trap cleanup EXIT
rm "$game/coil.cfg"
(cd / && exec "${player[@]}" coilgfx) 2>"$work/stderr" &
pid=$!
x_wait_window coilgfx >/dev/null
x_focus
x_wait_pixel 9 460 '#FFFFFF'
# Where the pixels of one colour lie on the screen ("WxH+X+Y"), or nothing when there are none.
where() {
    x_shot "$work/now.png"
    convert "$work/now.png" -fill black +opaque "$1" -format '%@' info: 2>/dev/null
}
moved() { [ "$(where "$1")" != "$2" ]; }
x_key 1
x_poll "$X_TIMEOUT" eval '[ -n "$(where "#AA00AA")" ] && [ -n "$(where "#00AA00")" ]' ||
    x_fail "coilgfx: the snakes were not drawn"
bot=$(where '#AA00AA')
x_key slash
x_poll "$X_TIMEOUT" moved '#AA00AA' "$bot" || x_fail "coilgfx: the computer snake did not move"
x_key Escape
x_wait_pixel 9 460 '#FFFFFF'
x_key Return
x_wait_pixel 8 10 '#FFFFFF'
x_key 9
x_wait_exit "$pid"
pid=""
[ "$X_STATUS" -eq 0 ] || x_fail "coilgfx ended with $X_STATUS: $(cat "$work/stderr")"
[ "$(wc -l <"$game/coil.cfg")" -eq 23 ] || fail "coilgfx wrote no settings in $game"
x_stop

# Removed, then purged: of the package nothing is left but the player's game folder.
apt remove coil
for f in /usr/games/coilgfx /usr/games/coiltxt /usr/libexec/coil /usr/share/games/coil; do
    [ -e "$f" ] && fail "$f is left after the removal"
done
# apt no longer knows the package once it is removed: dpkg purges what is left of it.
$SUDO dpkg --purge coil >"$work/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.log")"
installed=""
state=$(dpkg-query -W -f='${db:Status-Status}' coil 2>/dev/null)
[ -z "$state" ] || [ "$state" = not-installed ] || fail "after the purge the package is $state"
while read -r p; do
    [ -e "$p" ] || [ -L "$p" ] || continue
    grep -qxF "$p" "$work/before" || fail "$p is left after the purge"
done <"$work/paths"
coil_names >"$work/names-after"
left=$(comm -13 "$work/names-before" "$work/names-after")
[ -z "$left" ] || fail "left after the purge: $left"
[ -f "$game/coil.cfg" ] || fail "the purge took the player's game folder"
echo "package: ok"
