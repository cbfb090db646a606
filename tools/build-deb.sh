#!/bin/sh
# Builds the Debian package with dpkg-buildpackage from a copy of the source tree, so that
# neither the tree nor its parent folder gets the build's by-products, and puts the .deb into
# the build folder.
# $1: the build folder (build), $2: parallel jobs. DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES
# are passed on (nocheck builds neither the tests nor runs them). The browser build, when
# `make web` has made it (build-web/site), goes into the copy as debian/site, which the package
# ships for a coilgfx host to serve: building it takes emscripten, which the package's own
# build does not depend on.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${2:-1}

version=$(dpkg-parsechangelog -l "$top/debian/changelog" -SVersion)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
work=$out/deb
rm -rf "$work"
mkdir -p "$work/coil-$version"
# Everything but the build folders, the repository itself and the browser tests' npm packages.
(cd "$top" && tar --exclude=./.git --exclude=./build --exclude='./build-*' \
    --exclude=node_modules -cf - .) |
    (cd "$work/coil-$version" && tar -xf -)
if [ -f "$top/build-web/site/coilweb.wasm" ]; then
    cp -r "$top/build-web/site" "$work/coil-$version/debian/site"
fi
(cd "$work/coil-$version" && dpkg-buildpackage -b -us -uc "-j$jobs")
cp "$work/coil_${version}_$arch.deb" "$out/"
echo "build-deb: $out/coil_${version}_$arch.deb"
