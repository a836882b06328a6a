#!/usr/bin/env bash
# The manual pages format without a single warning from groff (with tbl for
# the tables), for the terminal and for print, and each describes every
# option of its program's usage screen (tests/expected/NAME.usage, beside
# this script) under a heading line of its own (.BI \-x " argument").
# Usage: man_test.sh PAGE...  Exits with 77 (skipped) when groff is missing.
set -uo pipefail
command -v groff >/dev/null || {
    echo "groff not found"
    exit 77
}
status=0
expected=$(dirname "$0")/expected
for page in "$@"; do
    name=$(basename "$page" .1)
    while read -r option; do
        grep -Fq ".BI \\${option} \"" "$page" || {
            echo "FAIL: $page does not describe the option $option of $expected/$name.usage"
            status=1
        }
    done < <(sed -n 's/^  \(-[A-Za-z0-9]*\) .*/\1/p' "$expected/$name.usage")
    for device in ps utf8; do
        warnings=$(LC_ALL=C.UTF-8 groff -man -t -ww -z -T"$device" "$page" 2>&1) || warnings+=" (groff failed)"
        if [[ -n $warnings ]]; then
            echo "FAIL: $page (-T$device):"
            echo "$warnings"
            status=1
        fi
    done
done
exit $status
