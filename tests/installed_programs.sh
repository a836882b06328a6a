# shellcheck shell=bash
# Checks shared by the install and package tests: the programs in a bin
# directory, found by name through PATH as a user would run them.
# Source this file, then call check_installed_programs BINDIR.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# expect_run NAME STATUS STDOUT STDERR_FIRST_LINE COMMAND... < INPUT
expect_run() {
    local name=$1 status=$2 stdout=$3 first_line=$4
    shift 4
    local out err actual_status=0
    out=$(mktemp) err=$(mktemp)
    "$@" >"$out" 2>"$err" || actual_status=$?
    [[ $actual_status == "$status" ]] || fail "$name: status $actual_status, expected $status"
    [[ $(<"$out") == "$stdout" ]] || fail "$name: standard output '$(<"$out")', expected '$stdout'"
    [[ $(head -n 1 "$err") == "$first_line" ]] || fail "$name: standard error begins '$(head -n 1 "$err")', expected '$first_line'"
    rm -f "$out" "$err"
}

check_installed_programs() {
    local bindir=$1 tab=$'\t'
    [[ -x $bindir/velpack && -x $bindir/velunpack && -x $bindir/velcrack ]] ||
        fail "velpack, velunpack and velcrack are not all in $bindir"
    (
        PATH=$bindir:$PATH
        [[ $(type -P velpack) == "$bindir/velpack" ]] || fail "velpack is not found in $bindir"
        expect_run "velpack, groups of four" 0 "2210 1121 0211 2102 0302 2207 2122" "" \
            velpack -s 2 -g 4 <<<"This is a test"
        expect_run "velunpack, code text in lines" 0 "THIS IS A TEST" "" \
            velunpack -s 16 <<<$'36242 53516 25351 61716 \n36213 536'
        expect_run "velpack, usage screen" 0 "" 'Usage: velpack [options] <<< "String"' velpack -h <<<""
        expect_run "velunpack, usage screen" 0 "" 'Usage: velunpack [options] <<< "String"' velunpack --help <<<""
        expect_run "velcrack, best shift" 0 "16${tab}HELLO WORLD" "" velcrack -n 1 <<<"24212 82831 16023 13428 20"
        expect_run "velcrack, usage screen" 0 "" 'Usage: velcrack [options] <<< "String"' velcrack -h <<<""
        expect_run "velunpack, option error" 2 "" "flag provided but not defined: -g" velunpack -g 4 <<<"01"
        expect_run "velpack, /dev/null refused" 1 "" 'Usage: velpack [options] <<< "String"' \
            velpack -s 2 </dev/null

        # A round trip through both installed programs, at a 64-bit extreme.
        local shift=-9223372036854775808 out
        out=$(printf 'Hello, World 2026!\n' | velpack -s $shift -g 5 -l 3 | velunpack -s $shift) ||
            fail "round trip: status $?"
        [[ $out == "HELLO WORLD 2026" ]] || fail "round trip gave '$out'"
    )
}
