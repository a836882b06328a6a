#!/usr/bin/env bash
# Static checks on every C++ file of the project: clang-format (the code stays
# formatted), clang-tidy (.clang-tidy, warnings are errors) and cppcheck.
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
mapfile -t units < <(cxx_files '*.cpp')
((${#units[@]})) || { echo "static: no C++ files found"; exit 1; }
# The Windows probe (tests/windows/) is built for Windows alone, by
# .ci/windows.sh with warnings as errors; it has no compile command here.
# The outside example (examples/) is built against an installed prefix, by
# the test library_example; it is read here as that build compiles it.
mapfile -t tidy_units < <(printf '%s\n' "${units[@]}" | grep -v -e '^tests/windows/' -e '^examples/')
mapfile -t example_units < <(printf '%s\n' "${units[@]}" | grep '^examples/')

# The compile commands of everything, fuzz targets and benchmarks included;
# nothing is built.
build="build-ci-static"
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVEL_FUZZ=ON -DVEL_BENCHMARKS=ON >/dev/null

# cli/printable_table.cpp and crack/model_table.cpp are generated: they are
# left as their generators write them.
mapfile -t files < <(cxx_files '*.cpp' '*.hpp' | grep -vE '^(cli/printable_table|crack/model_table)\.cpp$')
echo "clang-format: ${#files[@]} files"
clang-format --dry-run -Werror "${files[@]}"

# The NEON kernel compiles for aarch64 alone: it is read as for that target,
# with the headers of the aarch64 cross compiler (g++-aarch64-linux-gnu).
echo "clang-tidy: ${#tidy_units[@]} files"
host=()
aarch64=()
for unit in "${tidy_units[@]}"; do
  if [[ $unit == codec/kernels/neon/* ]]; then aarch64+=("$unit"); else host+=("$unit"); fi
done
tidy_status=0
printf '%s\n' "${host[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet >"$build/clang-tidy.log" 2>&1 ||
  tidy_status=1
if ((${#aarch64[@]})); then
  printf '%s\n' "${aarch64[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet \
    --extra-arg=--target=aarch64-linux-gnu >>"$build/clang-tidy.log" 2>&1 || tidy_status=1
fi
if ((${#example_units[@]})); then
  clang-tidy --quiet "${example_units[@]}" -- -std=c++20 -Icodec/include -I"$build/codec/include" >>"$build/clang-tidy.log" 2>&1 || tidy_status=1
fi
((tidy_status == 0)) || {
  grep -vE '^[0-9]+ warnings? generated\.$' "$build/clang-tidy.log"
  echo "clang-tidy: findings above"
  exit 1
}

# useStlAlgorithm is left out: a plain loop that fills a container reads as
# well as std::transform with a lambda.
echo "cppcheck"
cppcheck --project="$build/compile_commands.json" --library=googletest,posix --std=c++20 \
  --enable=warning,style,performance,portability --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
  --inline-suppr --error-exitcode=1 -q -j "$(nproc)" --template='{file}:{line}: {severity} {id}: {message}'
