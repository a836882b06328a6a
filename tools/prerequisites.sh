#!/bin/sh
# Installs the Debian packages that building the programs (build), building
# and running the whole test suite (test) or building and testing the
# browser page (web) needs, those that are missing only: when nothing is
# missing it does nothing. apt-get runs through sudo when the caller is not
# root.
#
# Usage: sh tools/prerequisites.sh build|test|web
set -eu

# The compiler, CMake and the make that CMake drives by default.
build_packages="g++ cmake make"
# GoogleTest; pkgconf for the test of the installed library;
# file and dpkg-dev for the .deb package test (dpkg-shlibdeps);
# groff-base and unicode-data for the tests of the manual pages and of the
# Unicode table, which are skipped without them.
test_packages="libgtest-dev pkgconf file dpkg-dev groff-base unicode-data"
# Emscripten for the WebAssembly module, Node.js for the build and the
# tests, chromium for the browser tests, GoogleTest's sources (googletest)
# for the kernels' differential test built with Emscripten. npm comes with some Node.js
# packages of other origins; Debian's own is needed only where it is missing.
web_packages="emscripten nodejs chromium googletest"

case ${1-} in
build) packages=$build_packages ;;
test) packages="$build_packages $test_packages" ;;
web)
    packages="$build_packages $web_packages"
    command -v npm >/dev/null 2>&1 || packages="$packages npm"
    ;;
*)
    echo "usage: sh tools/prerequisites.sh build|test|web" >&2
    exit 2
    ;;
esac

missing=
for package in $packages; do
    if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
        missing="$missing $package"
    fi
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=
elif command -v sudo >/dev/null 2>&1; then
    as_root=sudo
else
    echo "prerequisites: not root and no sudo: install as root:$missing" >&2
    exit 1
fi

echo "prerequisites: installing$missing"
# The package lists of a fresh system are empty, and old ones may name
# versions that are gone: read them anew before installing.
$as_root apt-get -q update
# $missing is split into package names on purpose.
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 install -y \
    --no-install-recommends $missing
