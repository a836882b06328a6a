#!/usr/bin/env bash
# The whole test suite, the programs it runs included, built with
# AddressSanitizer and UndefinedBehaviorSanitizer (-fno-sanitize-recover=all):
# any report ends the process with a failure, and the tests that check
# standard error or the exit status fail with it.
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-ci-sanitize"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL_WERROR=ON -DVEL_SANITIZE=ON
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"
