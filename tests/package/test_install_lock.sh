#!/bin/bash
# The install step while another apt holds the package manager's locks, as unattended upgrades
# do on a fresh machine: it says that it waits, and goes on once the lock is given back, first
# for the package lists (apt-get update), then for dpkg's lock (apt-get install).
#
# apt works on a package root of the test's own (APT_CONFIG) without sources, so nothing is
# fetched or installed: the install ends at "Unable to locate package", past both locks. A
# dpkg-query of the test's own says that every package is missing. Only as root: through sudo
# the environment, and with it the package root, would be lost.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
skip() {
    echo "SKIP: $*"
    exit 0
}
[ "$(id -u)" -eq 0 ] || skip "not root"
command -v apt-get >/dev/null || skip "no apt here"

work=$(mktemp -d)
holders=()
pid=""
cleanup() {
    for p in "${holders[@]}" $pid; do kill "$p" 2>/dev/null; done
    wait
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/log" ] && sed 's/^/  | /' "$work/log" >&2
    exit 1
}
# poll SECONDS COMMAND...: COMMAND until it succeeds, or status 1 once SECONDS have passed.
poll() {
    local deadline=$(($(date +%s%N) + $1 * 1000000000))
    shift
    until "$@"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
says() { grep -qF -- "$1" "$work/log"; }

root=$work/root
mkdir -p "$root/etc/apt/apt.conf.d" "$root/etc/apt/preferences.d" \
    "$root/etc/apt/sources.list.d" "$root/var/lib/dpkg" "$root/var/lib/apt/lists/partial" \
    "$root/var/cache/apt/archives/partial" "$root/var/log/apt"
: >"$root/var/lib/dpkg/status"
: >"$root/etc/apt/sources.list"
printf 'Dir "%s/";\nDir::State::status "%s/var/lib/dpkg/status";\n' "$root" "$root" \
    >"$work/apt.conf"
export APT_CONFIG=$work/apt.conf
status_file=$(apt-config dump | sed -n 's/^Dir::State::status "\(.*\)";$/\1/p')
[ "$status_file" = "$root/var/lib/dpkg/status" ] ||
    fail "apt does not take the test's package root (its status file: $status_file)"
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/dpkg-query"

# hold FILE: a lock on FILE of apt's kind (fcntl), until the holder is killed or two minutes
# have passed.
hold() {
    local taken=$work/taken.${#holders[@]}
    python3 - "$1" "$taken" <<'PY' &
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
time.sleep(120)
PY
    holders+=($!)
    poll 20 test -e "$taken" || fail "the test could not take $1"
}

hold "$root/var/lib/apt/lists/lock"
hold "$root/var/lib/dpkg/lock-frontend"
PATH=$work/bin:$PATH COIL_APT_LOCK_WAIT=120 sh "$top/tools/install-deps.sh" play \
    >"$work/log" 2>&1 &
pid=$!
poll 60 says "install-deps: waiting for the package lists, which another apt holds" ||
    fail "no word of the wait for the package lists"
kill "${holders[0]}"
poll 60 says "Waiting for cache lock" || fail "apt-get install did not wait for dpkg's lock"
kill "${holders[1]}"
poll 60 eval '! kill -0 "$pid" 2>/dev/null' || fail "the install step did not end"
wait "$pid"
status=$?
pid=""
says "E: Unable to locate package" || fail "the install step did not get past the locks"
grep -q '^E: Could not get lock' "$work/log" && fail "the install step gave up on a lock"
[ "$status" -ne 0 ] || fail "the install step succeeded without any package to install"
echo "install lock: ok"
