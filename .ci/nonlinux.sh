#!/usr/bin/env bash
# Stands in for macOS and the BSDs, whose SDKs are not at hand: compiles
# every C++ source (programs, tests, benchmarks, fuzz targets) with clang++,
# warnings as errors, with the compiler's Linux macros taken away, so that
# only the code meant for other systems is seen. Nothing is linked or run.
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-ci-nonlinux"
# The same compile commands serve the static checks (.ci/static.sh
# build-ci-nonlinux); warnings are made errors here alone.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVEL_FUZZ=ON \
    -DVEL_BENCHMARKS=ON >/dev/null

# One line per source: the directory, then the compile command, each word
# quoted for the shell.
python3 - "$build/compile_commands.json" >"$build/commands.sh" <<'PYTHON'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    words = entry.get("arguments") or shlex.split(entry["command"])
    words += ["-Werror", "-U__linux__", "-U__linux", "-U__gnu_linux__", "-fsyntax-only"]
    print(shlex.quote(entry["directory"]), shlex.join(words))
PYTHON
echo "non-Linux compile check: $(wc -l <"$build/commands.sh") files"
# shellcheck disable=SC2016
xargs -P 2 -L 1 bash -c 'cd "$0" && "$@"' <"$build/commands.sh"
echo "non-Linux compile check: clean"
