#!/bin/bash
# What an install brings beside the programs, as a desktop and a reader meet it: the icon at
# every size of the theme and scalable, each PNG the drawing rendered at its size; a desktop
# entry per program (coiltxt's in a terminal), both valid; the software-centre data valid with
# no network and pedantic, under the licence of LICENSE and debian/copyright, naming no address;
# the documents; the manual page telling everything a player can run into.
# $1: the build folder.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install: $(cat "$work/install.log")"
share=$prefix/share

# The icons: the drawing, and each size rendered from it (within a shade, for another librsvg).
icons=$share/icons/hicolor
svg=$icons/scalable/apps/coilgfx.svg
[ -f "$svg" ] || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
    png=$icons/${size}x${size}/apps/coilgfx.png
    [ "$(identify -format '%m %wx%h' "$png" 2>&1)" = "PNG ${size}x${size}" ] ||
        fail "$png is not a ${size}x$size PNG: $(identify "$png" 2>&1)"
    rsvg-convert -w "$size" -h "$size" -o "$work/drawn.png" "$svg" || fail "rsvg-convert $svg"
    off=$(compare -metric AE -fuzz 2% "$png" "$work/drawn.png" null: 2>&1)
    [ "$off" = 0 ] || fail "the ${size}x$size icon is not the drawing: $off pixels differ"
done

# The desktop entries: valid, each starting its own launcher by its full path.
for program in coilgfx coiltxt; do
    entry=$share/applications/$program.desktop
    desktop-file-validate "$entry" || fail "$entry does not validate"
    grep -qxF "Exec=\"$prefix/bin/$program\"" "$entry" || fail "$entry: $(grep Exec= "$entry")"
    grep -qx 'Icon=coilgfx' "$entry" || fail "$entry: $(grep Icon= "$entry")"
done
grep -qx 'Terminal=false' "$share/applications/coilgfx.desktop" || fail "coilgfx opens a terminal"
grep -qx 'Terminal=true' "$share/applications/coiltxt.desktop" || fail "coiltxt has no terminal"

# The software-centre data: MIT is SPDX's name for the Expat licence; no home page or
# screenshot address, since the game has none.
metainfo=$(ls "$share"/metainfo/*.metainfo.xml) || fail "no software-centre data"
# The file is named after the id, which stays the same from release to release: the software
# centres keep ratings and installs under it.
id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")
[ "$id" = io.github.coil_game.coilgfx ] || fail "the software-centre id is $id"
[ "$metainfo" = "$share/metainfo/$id.metainfo.xml" ] || fail "$metainfo is not named after $id"
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate --pedantic: $(cat "$work/appstream.log")"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "metainfo: project_license"
grep -q '<metadata_license>MIT</metadata_license>' "$metainfo" || fail "metainfo: metadata_license"
grep -qiE 'https?:|\.example' "$metainfo" &&
    fail "metainfo names an address: $(grep -iE 'https?:|\.example' "$metainfo")"
grep -q '^License: Expat$' "$top/debian/copyright" || fail "debian/copyright: not Expat"
# LICENSE holds the text of debian/copyright's Expat paragraph, word for word.
words() { tr -s ' \n' '\n\n' | grep -v '^\.$' | grep .; }
diff <(sed -n '/^ Permission/,$p' "$top/debian/copyright" | words) \
    <(sed -n '/^Permission/,$p' "$top/LICENSE" | words) >"$work/licence.diff" ||
    fail "LICENSE and debian/copyright differ: $(cat "$work/licence.diff")"
grep -qx 'Copyright the Coil developers' "$top/LICENSE" || fail "LICENSE: no copyright line"

for doc in README.md docs/behaviour.md docs/recording.md; do
    cmp -s "$share/doc/coil/${doc##*/}" "$top/$doc" || fail "$doc is not installed"
done

# The manual page, rendered, against what the README and the behaviour notes tell: each row a
# phrase the page has to hold, and what it is about.
page=$(cd "$share/man" && MANWIDTH=200 man --warnings -l man6/coilgfx.6 2>"$work/man.err") ||
    fail "man coilgfx: $(cat "$work/man.err")"
[ -s "$work/man.err" ] && fail "man coilgfx warns: $(cat "$work/man.err")"
page=$(tr -s ' \n' '  ' <<<"$page")
while IFS='|' read -r phrase about; do
    grep -qF -- "$phrase" <<<"$page" || fail "the manual page lacks $about: \"$phrase\""
done <<'EOF'
coilgfx --help | --version|the options in the synopsis
--replay file|the replay option
--help Prints the usage and exits with status 0.|--help
Prints the version.|--version
the usage is printed on standard error and the status is 1|a refused option
last.rec The recording of the last game played|last.rec among the game folder's files
the characters ! " # $ % & ( ) * + , - . / (the apostrophe can be a key) and the digit 0|the punctuation refused as keys
Enter, Esc, Tab, Backspace and every other control key|the control keys refused as keys
the space bar|the space refused as a key
Alt+Enter switches between full screen and a window|Alt+Enter
only while the game's window has the input focus|controllers and the focus
keeps its place among the human players, not its player|what a controller keeps
129, 130, 131, 143|the signal statuses
134 The program aborted|the abort status
2, 3, 5, 8, 100, 101, 106|the file error statuses
An unknown option or argument|status 1 for an unknown option
Ctrl-S and Ctrl-Q do not stop the output|flow control in the terminal
SEE ALSO|SEE ALSO
/usr/share/doc/coil/README.md.gz|the README
EOF
echo "docs: ok"
