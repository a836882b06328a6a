#!/usr/bin/env bash
# Static checks on every C++ file of the project: clang-format (the code stays
# formatted), clang-tidy (.clang-tidy, warnings are errors) and cppcheck.
#
# Usage: .ci/static.sh [BUILD]
# BUILD is a CMake build folder configured with clang++ and
# -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVEL_FUZZ=ON -DVEL_BENCHMARKS=ON, whose
# compile commands are read (.ci/run passes that of the non-Linux compile
# check); without it, build-ci-static is configured so (nothing is built).
set -euo pipefail
cd "$(dirname "$0")/.."

# The C++ files of the project: those git tracks, or in a copy that is not a
# git checkout every one outside the build folders. Finding none is an error,
# not a pass.
cxx_files() {
  if [[ -e .git ]]; then
    git ls-files "$@"
  else
    local names=(-false) pattern
    for pattern in "$@"; do names+=(-o -name "$pattern"); done
    find . -path './build*' -prune -o -type f \( "${names[@]}" \) -printf '%P\n' | sort
  fi
}
# Tables written by a generator (crack/gen_model_table.py,
# cli/gen_printable_table.py): left as the generator writes them, read by
# clang-tidy without the static analyzer (they hold data, no paths), and not
# by cppcheck, which spends half a minute on the velcrack model's 50 000
# numbers alone.
generated=(cli/printable_table.cpp crack/tables/{en,de,fr,es,it,nl,pt,sv}.cpp)
is_generated() {
  local file
  for file in "${generated[@]}"; do [[ $1 == "$file" ]] && return 0; done
  return 1
}

mapfile -t units < <(cxx_files '*.cpp')
((${#units[@]})) || { echo "static: no C++ files found"; exit 1; }

if (($# > 0)); then
  build=$1
  [[ -f $build/compile_commands.json ]] || { echo "static: no $build/compile_commands.json"; exit 1; }
else
  # The compile commands of everything, fuzz targets and benchmarks
  # included; nothing is built.
  build="build-ci-static"
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVEL_FUZZ=ON \
    -DVEL_BENCHMARKS=ON >/dev/null
fi

mapfile -t files < <(cxx_files '*.cpp' '*.hpp')
formatted=()
for file in "${files[@]}"; do is_generated "$file" || formatted+=("$file"); done
echo "clang-format: ${#formatted[@]} files"
clang-format --dry-run -Werror "${formatted[@]}"

# cppcheck runs beside clang-tidy: each keeps both processors busy at the
# end of the other.
# useStlAlgorithm is left out: a plain loop that fills a container reads as
# well as std::transform with a lambda.
ignored=()
for file in "${generated[@]}"; do ignored+=(-i "$file"); done
cppcheck --project="$build/compile_commands.json" "${ignored[@]}" --library=googletest,posix --std=c++20 \
  --enable=warning,style,performance,portability --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
  --inline-suppr --error-exitcode=1 -q -j "$(nproc)" --template='{file}:{line}: {severity} {id}: {message}' \
  >"$build/cppcheck.log" 2>&1 &
cppcheck_pid=$!

# One line of clang-tidy arguments per file, run by a pool of one process
# per processor, the files that take longest (those the static analyzer
# reads, largest first) at the front so that the pool ends evenly:
# - The Windows probe (tests/windows/) is built for Windows alone, by
#   .ci/windows.sh with warnings as errors; it has no compile command here.
# - The outside example (examples/) is built against an installed prefix,
#   by the test library_example; it is read here as that build compiles it.
# - The NEON kernel compiles for aarch64 alone: it is read as for that
#   target, with the headers of the aarch64 cross compiler
#   (g++-aarch64-linux-gnu).
# - The WebAssembly SIMD kernel compiles for Emscripten alone: it is read as
#   for wasm32 with SIMD, with the headers of Emscripten's sysroot (it has
#   no compile command here; the web step builds it with warnings as
#   errors).
# - The generated tables are read without the static analyzer.
wasm_sysroot=$(em-config CACHE 2>/dev/null)/sysroot
wasm_line="-- -std=c++20 --target=wasm32-unknown-emscripten -msimd128 -DEMSCRIPTEN -D_LIBCPP_ABI_VERSION=2
  --sysroot=$wasm_sysroot -Xclang -iwithsysroot/include/compat -Icodec/src -Icodec/kernels/common -Icodec/include
  -I$build/codec/include"
jobs=$build/clang-tidy.jobs
: >"$jobs"
count=0
for unit in "${units[@]}"; do
  case $unit in
  tests/windows/*) continue ;;
  examples/vel-cxx17-example.cpp) line="$unit -- -std=c++17 -Icodec/include -I$build/codec/include" ;;
  examples/*) line="$unit -- -std=c++20 -Icodec/include -I$build/codec/include" ;;
  codec/kernels/neon/*) line="--extra-arg=--target=aarch64-linux-gnu $unit" ;;
  codec/kernels/wasm_simd128/*)
    [[ -d $wasm_sysroot/include ]] || { echo "static: no Emscripten sysroot for $unit (install emscripten)"; exit 1; }
    line="$unit ${wasm_line//$'\n'/ }"
    ;;
  *) line=$unit ;;
  esac
  if is_generated "$unit"; then
    line="--checks=-clang-analyzer-* $line"
    weight=0
  elif [[ $unit == @(tests|fuzz|bench|examples)/* ]]; then
    weight=1  # no static analyzer (their .clang-tidy)
  else
    weight=2
  fi
  printf '%d %d %s\n' "$weight" "$(wc -c <"$unit")" "$line" >>"$jobs"
  count=$((count + 1))
done
echo "clang-tidy: $count files; cppcheck"
tidy_status=0
sort -k1,1nr -k2,2nr "$jobs" | cut -d' ' -f3- |
  xargs -P "$(nproc)" -L 1 clang-tidy -p "$build" --quiet >"$build/clang-tidy.log" 2>&1 || tidy_status=1
cppcheck_status=0
wait "$cppcheck_pid" || cppcheck_status=1

((tidy_status == 0)) || {
  grep -vE '^[0-9]+ warnings? generated\.$' "$build/clang-tidy.log"
  echo "clang-tidy: findings above"
}
((cppcheck_status == 0)) || {
  cat "$build/cppcheck.log"
  echo "cppcheck: findings above"
}
((tidy_status == 0 && cppcheck_status == 0)) || exit 1
echo "static: clean"
