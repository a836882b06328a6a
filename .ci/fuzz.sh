#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from
# its committed seed corpus, as many targets at a time as there are
# processors (each on one). Any finding (a failed check, a sanitizer report,
# a crash, a leak, a timeout, running out of memory) fails the step; the
# input that caused it is left in build-ci-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${VEL_FUZZ_SECONDS:-45}
build="build-ci-fuzz"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL_WERROR=ON -DVEL_FUZZ=ON \
  -DBUILD_TESTING=OFF
cmake --build "$build"

targets=(options_fuzz encoder_fuzz decoder_fuzz roundtrip_fuzz kernels_fuzz)
mkdir -p "$build/artifacts"
rm -f "$build"/*.status
# fuzz TARGET: runs it, its output in BUILD/TARGET.log and its exit status in
# BUILD/TARGET.status; new inputs go to BUILD/corpus/TARGET, the committed
# corpus stays as it is. (Run by xargs, through bash -c.)
# shellcheck disable=SC2317
fuzz() {
  local target=$1 work=$build/corpus/$1 status=0
  mkdir -p "$work"
  "$build/fuzz/$target" "$work" "fuzz/corpus/$target" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    >"$build/$target.log" 2>&1 || status=$?
  echo "$status" >"$build/$target.status"
}
export -f fuzz
export build seconds
echo "fuzz: ${targets[*]}, each for ${seconds} s, $(nproc) at a time"
# shellcheck disable=SC2016
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I '{}' bash -c 'fuzz "$1"' _ '{}'

failed=0
for target in "${targets[@]}"; do
  if [[ $(cat "$build/$target.status" 2>/dev/null) != 0 ]]; then
    tail -n 80 "$build/$target.log"
    echo "fuzz: $target found a problem; the input is in $build/artifacts/"
    failed=1
    continue
  fi
  echo "fuzz: $target"
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$build/$target.log"
done
exit "$failed"
