#!/bin/sh
# Installs the Debian packages this project builds, runs and tests with.
# Does nothing when they are all present; works as root or through sudo.
set -eu

PACKAGES="g++ cmake make pkg-config libsdl2-dev libsdl2-gfx-dev libncurses-dev \
libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils tmux imagemagick python3 \
clang libclang-rt-14-dev valgrind openbox"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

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
