#!/usr/bin/env bash
# The manual pages format without a single warning from groff (with tbl for
# the tables), for the terminal and for print.
# Usage: man_test.sh PAGE...  Exits with 77 (skipped) when groff is missing.
set -uo pipefail
command -v groff >/dev/null || {
    echo "groff not found"
    exit 77
}
status=0
for page in "$@"; do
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
