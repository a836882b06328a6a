#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from
# its committed seed corpus. Any finding (a failed check, a sanitizer report,
# a crash, a leak, a timeout, running out of memory) fails the step; the
# input that caused it is left in build-ci-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${VEL_FUZZ_SECONDS:-45}
build=build-ci-fuzz
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEL_WERROR=ON -DVEL_FUZZ=ON \
  -DBUILD_TESTING=OFF
cmake --build "$build"

mkdir -p "$build/artifacts"
for target in options_fuzz encoder_fuzz decoder_fuzz roundtrip_fuzz kernels_fuzz; do
  work="$build/corpus/$target"  # new inputs go here, the committed corpus stays as it is
  mkdir -p "$work"
  log="$build/$target.log"
  echo "fuzz: $target for ${seconds} s"
  if ! "$build/fuzz/$target" "$work" "fuzz/corpus/$target" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz: $target found a problem; the input is in $build/artifacts/"
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log"
done
