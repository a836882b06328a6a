#!/usr/bin/env bash
# Runs the examples of the manual pages and of the README with the built
# programs, so that an example that no longer holds fails. The examples are
# the blocks .EX to .EE of a page (PAGE.1) and the ```console blocks of a
# Markdown file (FILE.md). In each, a line "$ command", with the lines
# "> ..." that continue it, is run by bash in a scratch directory with
# velpack, velunpack and velcrack on PATH; the lines after it, up to the
# next command, are its expected standard output. Trailing spaces, which a
# page cannot show, are not compared. Commands that pipe into veltrane,
# which is not part of this project, are skipped.
# Usage: doc_examples_test.sh VELPACK VELUNPACK VELCRACK FILE...
set -uo pipefail
velpack=$(realpath "$1") velunpack=$(realpath "$2") velcrack=$(realpath "$3")
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$velpack" "$work/bin/velpack"
ln -s "$velunpack" "$work/bin/velunpack"
ln -s "$velcrack" "$work/bin/velcrack"
export PATH="$work/bin:$PATH"

failures=0
examples=0

# The troff escapes used in the example blocks, as the reader sees them.
plain() { sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\e/\\/g'; }

run_example() {
    [[ -n $command ]] || return 0
    if [[ $command == *veltrane* ]]; then
        command=''
        return 0
    fi
    local actual
    actual=$(cd "$work/run" && bash -c "$command" 2>/dev/null | sed 's/ *$//')
    examples=$((examples + 1))
    expected=$(sed 's/ *$//' <<<"${expected%$'\n'}")
    if [[ $actual != "$expected" ]]; then
        printf 'FAIL: %s: $ %s\n--- expected\n%s\n--- actual\n%s\n' "$page" "$command" "$expected" "$actual"
        failures=$((failures + 1))
    fi
    command=''
}

for page in "$@"; do
    rm -rf "$work/run"
    mkdir "$work/run"
    # The file.txt that the examples of each page speak of.
    case $(basename "$page") in
        velpack.1) printf 'This is a test\n' >"$work/run/file.txt" ;;
        velunpack.1 | velcrack.1) velpack -s 16 -g 5 -l 4 <<<"This is a test" >"$work/run/file.txt" ;;
    esac
    before=$examples
    command='' expected='' continuing=''
    while IFS= read -r line; do
        if [[ $line == '.EX' || $line == '.EE' || $line == '```'* ]]; then
            run_example
        elif [[ $line == '$ '* ]]; then
            run_example
            command=${line#'$ '} expected='' continuing=1
        elif [[ -n $command && -n $continuing && $line == '> '* ]]; then
            command+=$'\n'${line#'> '}
        elif [[ -n $command ]]; then
            continuing=
            expected+=$line$'\n'
        fi
    done < <(if [[ $page == *.md ]]; then
        # shellcheck disable=SC2016 # the fences, not an expansion
        sed -n '/^```console$/,/^```$/p' "$page"
    else
        sed -n '/^\.EX$/,/^\.EE$/p' "$page" | plain
    fi)
    if ((examples == before)); then
        echo "FAIL: $page: no example found"
        failures=$((failures + 1))
    fi
done
echo "$examples examples run, $failures failed"
((failures == 0))
