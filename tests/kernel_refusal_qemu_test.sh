#!/usr/bin/env bash
# The refusal of a vector kernel that is built in but that the processor
# does not run, from the programs themselves: each runs under qemu-user's
# x86-64 emulator, whose processor is made to lack AVX-512F (and BW), then
# AVX2 and BMI2. Skipped (77) without qemu-x86_64-static (package qemu-user-static).
# Usage: kernel_refusal_qemu_test.sh VELPACK VELUNPACK VELCRACK
set -uo pipefail
qemu=$(command -v qemu-x86_64-static || command -v qemu-x86_64) || {
    echo "qemu-x86_64-static not found"
    exit 77
}
err_file=$(mktemp)
trap 'rm -f "$err_file"' EXIT
status=0
for program in "$@"; do
    while IFS='|' read -r kernel cpu needs running; do
        code=0
        echo 01 | VEL_KERNEL=$kernel "$qemu" -cpu "$cpu" "$program" >/dev/null 2>"$err_file" || code=$?
        err=$(grep -v '^qemu' "$err_file")
        start="$program: VEL_KERNEL: kernel \"$kernel\" is built in but does not run on this processor: it needs "
        if ((code != 2)) || [[ $err != "$start"*"$needs"*"; kernels that run here: $running" ]]; then
            echo "FAIL: VEL_KERNEL=$kernel $program on -cpu $cpu: status $code, $err"
            status=1
        fi
    done <<'CASES'
avx512|max,-avx512f|AVX512F|avx2, portable, plain
avx512bw|max,-avx512f,-avx512bw|AVX512F, AVX512BW|avx2, portable, plain
avx2|max,-avx2,-bmi2,-avx512f|BMI2 and AVX2|portable, plain
CASES
done
((status == 0)) && echo "refusals under qemu: OK"
exit $status
