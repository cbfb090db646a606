#!/bin/bash
# The install step's lists of Debian packages: the build's come from debian/control read as dpkg
# reads it (dpkg-checkbuilddeps on an empty package database names every build dependency
# unmet); `play` asks for no package only the tests need and never runs npm; the whole set asks
# for the tests' too and installs the npm packages; with everything present nothing is done.
# apt-get, dpkg-query, npm and id are stand-ins on the PATH that record what they are asked,
# and the script runs on a copy of its files, so nothing is installed and the tree is untouched.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v dpkg-checkbuilddeps >/dev/null || fail "no dpkg-checkbuilddeps (dpkg-dev)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What dpkg finds unmet when nothing is installed, the implicit build-essential left out, as
# plain names (versions, architecture qualifiers and later alternatives dropped).
unmet() {
    mkdir -p "$work/admin"
    : >"$work/admin/status"
    dpkg-checkbuilddeps -I --admindir="$work/admin" "$@" "$top/debian/control" 2>&1 |
        sed -n 's/.*Unmet build dependencies: //p' | sed 's/ *([^)]*)//g; s/ | [^ ]*//g' |
        tr ' ' '\n' | sed 's/:.*//' | grep -vx debhelper-compat | sort
}
listed() { "$top/tools/install-deps.sh" --list "$@" | sort; }

dpkg_all=$(unmet)
dpkg_play=$(unmet -P nocheck)
[ -n "$dpkg_play" ] || fail "dpkg finds no build dependency in debian/control"
[ "$dpkg_all" != "$dpkg_play" ] || fail "debian/control has no test-only (<!nocheck>) entry"
play=$(listed play)
all=$(listed)
deb=$(listed deb)
# The play set is exactly the build's, with the profile nocheck, and the compiler.
[ "$play" = "$(printf '%s\ng++\nmake\n' "$dpkg_play" | sort)" ] ||
    fail "play: $(echo $play) is not dpkg's $(echo $dpkg_play) with g++ and make"
# The other sets hold every build dependency (no profile), and each what the one before holds.
for set in all deb; do
    missing=$(comm -23 <(echo "$dpkg_all") <(echo "${!set}"))
    [ -z "$missing" ] || fail "$set lacks the build dependencies $missing"
done
[ -z "$(comm -23 <(echo "$play") <(echo "$all"))" ] || fail "the whole set lacks some of play's"
[ -z "$(comm -23 <(echo "$all") <(echo "$deb"))" ] || fail "deb lacks some of the whole set's"
# No package that only tests, fuzzes or builds the browser page is needed for playing, and the
# whole set has each; nor does playing take the browser, node or the packaging tools.
test_only="libgtest-dev libgmock-dev libvterm-dev libbenchmark-dev xvfb xdotool tmux imagemagick
    clang clang-format-14 valgrind emscripten chromium"
for p in $test_only firefox-esr nodejs npm lintian debhelper; do
    grep -qxF "$p" <<<"$play" && fail "play asks for $p, which only the tests need"
done
for p in $test_only; do
    grep -qxF "$p" <<<"$all" || fail "the whole set lacks $p"
done

# The script on a copy of its files, with stand-ins that record each call in $work/calls.
tree=$work/tree
mkdir -p "$tree/tools" "$tree/debian" "$tree/tests/web" "$work/bin"
cp "$top/tools/install-deps.sh" "$tree/tools/"
cp "$top/debian/control" "$tree/debian/"
cp "$top/tests/web/package-lock.json" "$tree/tests/web/"
stub() {
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n%s\n' "$1" "$work/calls" "$2" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}
# dpkg-query: every package installed when $work/installed exists, none otherwise.
stub dpkg-query "[ -e '$work/installed' ] && echo 'install ok installed'"
stub apt-get ""
stub npm "mkdir -p node_modules"
stub id "echo 0"
run() {
    : >"$work/calls"
    PATH="$work/bin:$PATH" "$tree/tools/install-deps.sh" "$@" >"$work/out" 2>&1 ||
        fail "install-deps.sh $*: $(cat "$work/out")"
}
installs() { sed -n 's/^apt-get install .* --no-install-recommends //p' "$work/calls"; }

run play
[ "$(installs | tr ' ' '\n' | sort)" = "$play" ] ||
    fail "play installs $(installs), not its list $(echo $play)"
grep -q '^npm' "$work/calls" && fail "play runs npm: $(cat "$work/calls")"

run
[ "$(installs | tr ' ' '\n' | sort)" = "$all" ] || fail "the whole set installs $(installs)"
grep -qx 'npm ci --no-audit --no-fund --loglevel=error' "$work/calls" ||
    fail "the whole set installs no npm packages: $(cat "$work/calls")"

# Everything present, the npm packages of this lock too: no install, no npm, for every set.
touch "$work/installed"
for set in play "" deb; do
    run $set
    grep -q '^apt-get\|^npm' "$work/calls" &&
        fail "install-deps.sh $set with all present: $(cat "$work/calls")"
done

# `make play` and `make play-txt` reach no npm, and build one program and its game folder
# only, with no test or benchmark.
while read -r target program; do
    plan=$(make -C "$top" --no-print-directory -n "$target" BUILD="$work/build" 2>&1) ||
        fail "make -n $target: $plan"
    grep -q npm <<<"$plan" && fail "make $target runs npm: $plan"
    grep -q 'install-deps.sh play$' <<<"$plan" || fail "make $target installs more: $plan"
    builds=$(grep '^cmake --build' <<<"$plan")
    [ "$(wc -l <<<"$builds")" = 1 ] || fail "make $target builds more than once: $plan"
    targets=$(sed -n 's/.* --target //p' <<<"$builds" | tr ' ' '\n' | sort | tr '\n' ' ')
    [ "$targets" = "checkfiles $program gamedata " ] || fail "make $target builds $targets"
done <<'EOF'
play coilgfx
play-txt coiltxt
EOF
echo "deps: ok (play: $(echo $play))"
