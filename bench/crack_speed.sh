#!/usr/bin/env bash
# velcrack's speed on a large input, beside velunpack's in the same run:
# processor time (user and system) and peak memory of whole-process runs,
# alternated round after round, as /usr/bin/time (package time) reports
# them. Processor time is what the README quotes: another load on the
# machine lengthens wall time far more than it.
#
# The input is code text of English prose that every Debian system has, the
# GNU GPL 3 (/usr/share/common-licenses/GPL-3, package base-files) as one
# line, encoded with velpack -s 12345 -g 5 -l 10 and repeated to SIZE MiB
# (1024 by default). It is kept in WORK (/tmp/velcrack-speed by default).
#
# Usage: bench/crack_speed.sh BUILD_DIR [ROUNDS [SIZE [WORK]]]
set -euo pipefail
build=$1 rounds=${2:-5} size=${3:-1024} work=${4:-/tmp/velcrack-speed}
velpack=$build/velpack/velpack
mkdir -p "$work"
input=$work/gpl-$size.code
if [[ ! -f $input ]]; then
    tr -s ' \n\t' ' ' </usr/share/common-licenses/GPL-3 | "$velpack" -s 12345 -g 5 -l 10 >"$work/gpl.code"
    # Doubled until large enough, then cut to size.
    cp "$work/gpl.code" "$work/grow"
    while (($(stat -c %s "$work/grow") < size << 20)); do
        cat "$work/grow" "$work/grow" >"$work/grow2"
        mv "$work/grow2" "$work/grow"
    done
    head -c "$((size << 20))" "$work/grow" >"$input"
    rm "$work/grow"
fi

# One run: "cpu seconds<TAB>peak KiB".
measure() {
    /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" <"$input" >/dev/null
    read -r user system kib <"$work/time"
    printf '%s\t%s\n' "$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" "$kib"
}

declare -A cpu memory
runs=("velunpack -s 12345" "velcrack -n 1" "velcrack -n 3")
for ((round = 1; round <= rounds; round++)); do
    for run in "${runs[@]}"; do
        read -r program arguments <<<"$run"
        # shellcheck disable=SC2086 # the arguments are words
        IFS=$'\t' read -r seconds kib < <(measure "$build/$program/$program" $arguments)
        cpu[$run]+="$seconds "
        memory[$run]=$kib
    done
done

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "$(stat -c %s "$input") bytes of code text, $rounds rounds; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-20s %12s %12s %12s\n' "" "cpu s median" "vs velunpack" "peak MB"
base=$(median <<<"${cpu[${runs[0]}]}")
for run in "${runs[@]}"; do
    seconds=$(median <<<"${cpu[$run]}")
    printf '%-20s %12s %12.2f %12d\n' "$run" "$seconds" "$(awk -v a="$seconds" -v b="$base" 'BEGIN { print a / b }')" "$((memory[$run] / 1000))"
done
