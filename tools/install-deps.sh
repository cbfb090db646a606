#!/bin/sh
# Installs the Debian packages this project builds, runs and tests with; `install-deps.sh deb`
# also those that build, check and install the Debian package.
# Does nothing when they are all present; works as root or through sudo.
set -eu

PACKAGES="g++ cmake make pkg-config libsdl2-dev libsdl2-gfx-dev libncurses-dev libx11-dev libxext-dev \
libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils tmux imagemagick python3 strace \
clang libclang-rt-14-dev clang-format-14 valgrind emscripten chromium openbox"
if [ "${1-}" = deb ]; then
    PACKAGES="$PACKAGES debhelper dpkg-dev fakeroot lintian appstream desktop-file-utils man-db"
fi

# The npm packages of the browser tests, from their pinned lock; again only when it changed.
WEB_TESTS=$(cd "$(dirname "$0")/../tests/web" && pwd)
npm_packages() {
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
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] && { npm_packages; exit 0; }

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "install-deps: missing packages:$missing (run as root or install sudo)" >&2
    exit 1
fi

echo "install-deps: installing$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
npm_packages
