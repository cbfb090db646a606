#!/bin/sh
# Installs the Debian packages this project builds, runs and tests with. What building the game
# takes is listed once, as the Build-Depends of debian/control, and read from there.
#
#   install-deps.sh play    what building and playing takes: a compiler, make and the
#                           Build-Depends but those only the tests need (<!nocheck>); no npm
#   install-deps.sh         that, every Build-Depends, the test tools below and the browser
#                           tests' npm packages
#   install-deps.sh deb     that and the tools that build, check and install the Debian package
#   install-deps.sh --list [play|deb]   prints the Debian packages of that set, installs nothing
#
# Does nothing when they are all present; works as root or through sudo. While another apt holds
# the package manager's locks it waits for them, COIL_APT_LOCK_WAIT seconds at most (600).
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)

# What a Debian build takes for granted (build-essential), as far as this build uses it.
COMPILER="g++ make"
# The tests, benchmarks, fuzzers and the browser build, beyond the Build-Depends.
TEST_TOOLS="libgmock-dev libbenchmark-dev xvfb xdotool x11-utils x11-xkb-utils tmux imagemagick python3 \
strace nftables iproute2 \
appstream librsvg2-bin desktop-file-utils man-db dpkg-dev clang libclang-rt-14-dev clang-format-14 \
valgrind emscripten chromium openbox"
DEB_TOOLS="debhelper dpkg-dev fakeroot lintian"

# build_depends PROFILE: the package names of the source stanza's Build-Depends (with -Arch and
# -Indep) of debian/control, as dpkg reads them with the build profile PROFILE active (none when
# empty): of an entry's alternatives the first whose restriction formula holds is taken, without
# its version and architecture qualifiers (architecture lists are not weighed: this control file
# has none). debhelper-compat is a virtual package that only the Debian package's build needs
# (through debhelper, in DEB_TOOLS).
build_depends() {
    awk -v profile="$1" '
        function holds(term) {
            return substr(term, 1, 1) == "!" ? substr(term, 2) != profile : term == profile
        }
        # An entry applies when it has no restriction list or one of its lists holds whole.
        function applies(entry,    lists, n, i, terms, m, j, ok) {
            n = split(entry, lists, "<")
            if (n == 1) return 1
            for (i = 2; i <= n; i++) {
                sub(/>.*/, "", lists[i])
                m = split(lists[i], terms, " ")
                ok = 1
                for (j = 1; j <= m; j++) if (!holds(terms[j])) ok = 0
                if (ok) return 1
            }
            return 0
        }
        /^#/ { next }
        /^[ \t]*$/ { if (seen) exit; next }
        { seen = 1 }
        /^[^ \t]/ {
            field = tolower($0)
            sub(/:.*/, "", field)
            infield = field ~ /^build-depends(-arch|-indep)?$/
            if (infield) { sub(/^[^:]*:/, ""); value = value "," $0 }
            next
        }
        infield { value = value " " $0 }
        END {
            n = split(value, entries, ",")
            for (i = 1; i <= n; i++) {
                m = split(entries[i], alternatives, "|")
                for (j = 1; j <= m; j++) {
                    name = alternatives[j]
                    gsub(/[ \t]+/, " ", name)
                    if (!applies(name)) continue
                    gsub(/\([^)]*\)|\[[^]]*\]|<[^>]*>/, "", name)
                    gsub(/ /, "", name)
                    sub(/:.*/, "", name)
                    if (name != "" && name != "debhelper-compat") print name
                    break
                }
            }
        }' "$top/debian/control"
}

list=""
if [ "${1-}" = --list ]; then
    list=yes
    shift
fi
set_name=${1-}
case $set_name in
play) PACKAGES="$COMPILER $(build_depends nocheck)" ;;
"") PACKAGES="$COMPILER $(build_depends "") $TEST_TOOLS" ;;
deb) PACKAGES="$COMPILER $(build_depends "") $TEST_TOOLS $DEB_TOOLS" ;;
*)
    echo "usage: install-deps.sh [--list] [play|deb]" >&2
    exit 2
    ;;
esac
# One name a line, each once, in the order first given.
PACKAGES=$(printf '%s\n' $PACKAGES | awk '!seen[$0]++')
if [ -n "$list" ]; then
    printf '%s\n' "$PACKAGES"
    exit 0
fi

# The npm packages of the browser tests, from their pinned lock; again only when it changed.
# Playing needs none of them, so `play` never reaches the npm registry.
WEB_TESTS=$top/tests/web
npm_packages() {
    [ "$set_name" = play ] && return 0
    cmp -s "$WEB_TESTS/package-lock.json" "$WEB_TESTS/node_modules/.installed-lock" && return 0
    echo "install-deps: npm packages of tests/web"
    (cd "$WEB_TESTS" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$WEB_TESTS/package-lock.json" "$WEB_TESTS/node_modules/.installed-lock"
}

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
# npm comes with some builds of node and as a package of its own with Debian's.
if [ "$set_name" != play ] && ! command -v npm >/dev/null 2>&1; then
    missing="$missing npm"
fi
[ -z "$missing" ] && { npm_packages; exit 0; }

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "install-deps: missing packages:$missing (run as root or install sudo)" >&2
    exit 1
fi

# Another apt (unattended upgrades, a second install) may hold the package manager's locks for a
# while: each step waits up to LOCK_WAIT seconds for them instead of failing at once. apt-get
# waits for dpkg's locks itself; for the lock of the package lists it does not, so the update is
# tried again while that is what stops it.
LOCK_WAIT=${COIL_APT_LOCK_WAIT:-600}
case $LOCK_WAIT in
"" | *[!0-9]*)
    echo "install-deps: COIL_APT_LOCK_WAIT is a number of seconds, not \"$LOCK_WAIT\"" >&2
    exit 2
    ;;
esac
# apt_get COMMAND [ARG...]
apt_get() {
    local command=$1
    shift
    $SUDO env DEBIAN_FRONTEND=noninteractive \
        apt-get "$command" -q -o "DPkg::Lock::Timeout=$LOCK_WAIT" "$@"
}
update() {
    local err status deadline said=""
    deadline=$(($(date +%s) + LOCK_WAIT))
    while :; do
        # apt-get's output as it comes, its errors kept to be read.
        status=0
        err=$(apt_get update 2>&1 >&3) || status=$?
        [ "$status" -ne 0 ] && [ "$(date +%s)" -lt "$deadline" ] &&
            case $err in *"E: Could not get lock"*) true ;; *) false ;; esac || break
        [ -n "$said" ] || echo "install-deps: waiting for the package lists, which another apt" \
            "holds: $(printf '%s\n' "$err" | sed -n 's/^E: Could not get lock //p')"
        said=yes
        sleep 2
    done 3>&1
    [ -z "$err" ] || printf '%s\n' "$err" >&2
    return "$status"
}

echo "install-deps: installing$missing (waiting up to $LOCK_WAIT s for another apt to finish)"
update
# shellcheck disable=SC2086
apt_get install -y --no-install-recommends $missing
npm_packages
