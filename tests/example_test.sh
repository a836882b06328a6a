#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds the outside example
# (examples/) against what was installed there, once with CMake's
# find_package and once with pkg-config, then runs both.
# Usage: example_test.sh CMAKE BUILD_DIR CONFIG SOURCE_DIR CXX [FLAGS...]
# FLAGS are given to the compiler and the linker (those the library was
# built with that the example must share, such as a sanitizer's).
set -euo pipefail
cmake=$1 build=$2 config=$3 source=$4 cxx=$5
shift 5
flags="$*"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" ${config:+--config "$config"} >/dev/null

echo "--- find_package(vel CONFIG)"
"$cmake" -S "$source/examples" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/configure.log" ||
    { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/cmake" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
"$work/cmake/vel-example"

echo "--- pkg-config --cflags --libs vel"
if ! command -v pkg-config >/dev/null; then
    echo "pkg-config not found (Debian package pkgconf)" >&2
    exit 1
fi
pc_flags=$(PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name vel.pc)") pkg-config --cflags --libs vel)
# shellcheck disable=SC2086 # the flags are words on purpose
"$cxx" -std=c++20 $flags "$source/examples/vel-example.cpp" $pc_flags -o "$work/vel-example"
"$work/vel-example"
