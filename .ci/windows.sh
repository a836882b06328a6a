#!/usr/bin/env bash
# Windows check: cross-builds the programs and their tests with mingw-w64
# (warnings as errors, statically linked, the x86-64 vector kernels in) and
# runs the tests with ctest under wine (CMAKE_CROSSCOMPILING_EMULATOR): the
# codec's, the cli library's and velcrack's, among them every kernel that
# the processor runs against the plain reference; the kernels found to run
# there must be those that Linux finds on this processor. The tests that
# start the programs need POSIX processes and are not built for Windows; in
# their place this script runs the programs' process-level behaviour under
# wine: standard input from a pipe, a regular file, the null device and a
# console; input after velpack's first line left to the next reader; the
# size of a file over 4 GiB; options and their errors, non-ASCII arguments
# included; the usage screen; round trips; and output that holds no
# carriage return.
#
# Usage: .ci/windows.sh [BUILD_DIR [LINUX_BUILD_DIR]]
#        (default build-ci-windows and build-ci-gcc)
# Needs the Debian packages g++-mingw-w64-x86-64-posix, wine, wine64 and
# googletest (GoogleTest's sources, which libgtest-dev brings).
#
# It also runs the programs with each
# kernel named in VEL_KERNEL and compares their bytes with those of the
# Linux programs of LINUX_BUILD_DIR (built there, programs alone, when
# missing), and checks that an unknown name is refused
# (VEL_WINDOWS_KERNEL_CHOICE=0 leaves that out).

# The commands in single quotes are expanded by check when it runs them,
# and some variables are used only there.
# shellcheck disable=SC2016,SC2034
set -euo pipefail
trap 'echo "windows: stopped by a failing command at line $LINENO"' ERR
cd "$(dirname "$0")/.."
build=${1:-build-ci-windows}

# The 64-bit loader itself where it is there: Debian's wine script prefers
# the 32-bit one when it is installed, which cannot run everywhere.
if [[ -x /usr/lib/wine/wine64 ]]; then
    wine=/usr/lib/wine/wine64
    export WINELOADER=$wine
else
    wine=wine
fi
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# The tests are built with the programs; ctest runs each through wine.
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DVEL_WERROR=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v "$wine")"
cmake --build "$build"

work=$(mktemp -d /tmp/vel-windows.XXXXXX)
# Wine reads the command line of a program in the character set of the
# locale: UTF-8, so that non-ASCII arguments arrive as they are.
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY
ctestRun=
cleanup() {
    [[ -z $ctestRun ]] || kill "$ctestRun" 2>/dev/null || true
    timeout 30 "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/bin"
cp "$build/velpack/velpack.exe" "$build/velunpack/velunpack.exe" "$build/velcrack/velcrack.exe" \
    "$build/tests/file_size.exe" "$work/bin/"
# Everything built for Windows: the programs, the tests and the probe.
mapfile -t executables < <(find "$build" -name '*.exe' -not -path '*/CMakeFiles/*' | sort)

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Static linking: nothing but DLLs of Windows itself.
for exe in "${executables[@]}"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')
    for dll in $dlls; do
        case ${dll,,} in
            kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
            *) fail "$(basename "$exe") needs $dll" ;;
        esac
    done
done

# No aligned move of a 32- or 64-byte vector anywhere: the stack of 64-bit
# Windows is aligned to 16 bytes only (see codec/CMakeLists.txt).
for exe in "${executables[@]}"; do
    moves=$(x86_64-w64-mingw32-objdump -d "$exe" | grep -cE 'vmov(dqa|aps|apd)(32|64)?[[:space:]].*[yz]mm' || true)
    ((moves == 0)) || fail "$(basename "$exe"): $moves aligned moves of 256- or 512-bit vectors"
done

# A private wine prefix, made once; the wine server stays up between the
# runs and is stopped at the end.
echo "windows: creating the wine prefix"
timeout 300 "$wine" wineboot -i </dev/null >/dev/null 2>&1
timeout 30 "$wineserver" -p </dev/null >/dev/null 2>&1 || true

# The tests under wine, every kernel that runs among them against the plain
# reference (differential_test, the longest, started first), beside the
# checks of the programs below; their log is shown with the kernels. A test
# that fails is run once more, as a check below is (--repeat until-pass:2);
# ctest prints the first failure.
echo "windows: the tests, with ctest under wine"
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)" --repeat until-pass:2 \
    </dev/null >"$work/ctest.log" 2>&1 &
ctestRun=$!

velpack="timeout 60 $wine $work/bin/velpack.exe"
velunpack="timeout 60 $wine $work/bin/velunpack.exe"
velcrack="timeout 60 $wine $work/bin/velcrack.exe"
# Started by wine with a Unix path, a program sees its Windows path as
# argv[0]; the usage screen shows it.
packName=$(timeout 60 "$wine" winepath -w "$work/bin/velpack.exe" </dev/null 2>/dev/null | tr -d '\r')
unpackName=$(timeout 60 "$wine" winepath -w "$work/bin/velunpack.exe" </dev/null 2>/dev/null | tr -d '\r')

# The usage screens kept once in tests/expected/, "%s" where the program's
# name goes.
usage() {
    local name=$1 program=${1##*[\\/]} screen
    program=${program%.exe}
    screen=$(<"tests/expected/$program.usage")
    printf '%s' "${screen//%s/"$name"}"
}
packUsage=$(usage "$packName")$'\n'
unpackUsage=$(usage "$unpackName")$'\n'

# check WHAT STATUS STDOUT STDERR COMMAND
# Runs the bash command and compares its exit status, and its standard
# output and error byte for byte. STDERR "prefix:TEXT" asks only that
# standard error begin with TEXT. No check allows a carriage return.
# A check that fails is run once more, and fails only when it fails again:
# wine itself now and then ends a program's run on a loaded machine (once
# seen: status 1 with nothing written, which none of the programs' own
# paths does). Every first failure is printed, so a program that fails
# now and then still shows in the log.
check() {
    local what=$1 problems
    problems=$(attempt "$@")
    [[ -z $problems ]] && return 0
    echo "windows: $what: failed once, run again:"
    printf '%s\n' "$problems" | sed 's/^/  /'
    problems=$(attempt "$@")
    [[ -z $problems ]] && return 0
    while IFS= read -r line; do
        if [[ $line == FAIL:* ]]; then
            fail "${line#FAIL: }"
        else
            printf '%s\n' "$line"
        fi
    done <<<"$problems"
}

# attempt WHAT STATUS STDOUT STDERR COMMAND
# Runs the command once and prints what differs, as "FAIL: " lines each
# followed by its details; prints nothing when all is as expected.
attempt() {
    local what=$1 status=$2 stdout=$3 stderr=$4 command=$5 actual=0
    (eval "$command") >"$work/out" 2>"$work/err" || actual=$?
    [[ $actual == "$status" ]] || echo "FAIL: $what: exit status $actual, expected $status"
    printf '%s' "$stdout" >"$work/expected"
    cmp -s "$work/expected" "$work/out" || {
        echo "FAIL: $what: standard output differs"
        od -c "$work/out" | head -n 8 || true
    }
    if [[ $stderr == prefix:* ]]; then
        [[ $(<"$work/err") == "${stderr#prefix:}"* ]] || {
            echo "FAIL: $what: standard error does not begin with '${stderr#prefix:}'"
            head -n 3 "$work/err" || true
        }
    else
        printf '%s' "$stderr" >"$work/expected"
        cmp -s "$work/expected" "$work/err" || {
            echo "FAIL: $what: standard error differs"
            diff <(od -c "$work/expected") <(od -c "$work/err") | head -n 8 || true
        }
    fi
    if grep -q $'\r' "$work/out" "$work/err"; then
        echo "FAIL: $what: carriage return in the output"
    fi
}

echo "windows: standard input"
printf 'This is a test\n' >"$work/text.txt"
printf '2210 1121\r\n0211 2102\r\n0302 2207\r\n2122\r\n' >"$work/crlf.txt"
: >"$work/empty.txt"
check "velpack, pipe" 0 $'2210 1121 0211 2102 0302 2207 2122\n' "" \
    'printf "This is a test\n" | $velpack -s 2 -g 4'
check "velpack, regular file" 0 $'36242 53516 25351 61716 \n36213 536\n' "" \
    '$velpack -s 16 -g 5 -l 4 <"$work/text.txt"'
check "velpack, empty regular file" 0 $'\n' "" '$velpack <"$work/empty.txt"'
check "velpack, empty pipe" 0 $'\n' "" 'printf "" | $velpack'
check "velunpack, pipe" 0 $'THIS IS A TEST\n' "" \
    'printf "22101 12102 11210 20302 22072 122\n" | $velunpack -s 2'
check "velunpack, regular file with CR LF" 0 $'THIS IS A TEST\n' "" '$velunpack -s 2 <"$work/crlf.txt"'
check "velunpack, empty regular file" 0 $'\n' "" '$velunpack <"$work/empty.txt"'
check "velunpack, empty pipe" 0 $'\n' "" 'printf "" | $velunpack -s 2'
# Refused character devices: the null device as wine passes /dev/null, the
# NUL device of Windows itself, and a console.
check "velpack, /dev/null" 1 "" "$packUsage" '$velpack -s 2 </dev/null'
check "velunpack, /dev/null" 1 "" "$unpackUsage" '$velunpack -s 2 </dev/null'
check "velpack, NUL" 1 "" "$(usage velpack.exe)"$'\n' \
    'cd "$work/bin" && timeout 60 $wine cmd /c "velpack.exe -s 2 < NUL" </dev/null'
check "velunpack, NUL" 1 "" "$(usage velunpack.exe)"$'\n' \
    'cd "$work/bin" && timeout 60 $wine cmd /c "velunpack.exe -s 2 < NUL" </dev/null'
if command -v script >/dev/null; then
    # script gives the program a terminal, which wine turns into a console;
    # both streams then go to the terminal, which script copies.
    for program in velpack velunpack; do
        status=0
        timeout 60 script -qefc "$wine $work/bin/$program.exe -s 2" /dev/null </dev/null >"$work/console" 2>&1 ||
            status=$?
        [[ $status == 1 ]] || fail "$program, console: exit status $status, expected 1"
        grep -q 'Usage: .*\[options\] <<< "String"' "$work/console" ||
            fail "$program, console: no usage screen"
    done
fi
# What follows velpack's first line is left to the next reader: a file's
# offset is put back to just past the line feed; from a pipe a short line
# takes at most 4096 bytes.
printf 'ab\ncd\nef\n' >"$work/lines.txt"
check "velpack, rest of a regular file" 0 $'0203\n0506\nef\n' "" \
    '{ $velpack -s 1; $velpack -s 2; cat; } <"$work/lines.txt"'
{
    printf 'ab\n'
    { seq 100000 || true; } | head -c 60000
    printf 'end'
} >"$work/piped.txt"
check "velpack, rest of a pipe" 0 "0203"$'\n'"$(tail -c +4097 "$work/piped.txt")" "" \
    '{ $velpack -s 1; cat; } < <(cat "$work/piped.txt")'
# The size of a regular file over 4 GiB (sparse) as the programs see it.
truncate -s 5G "$work/large"
check "size of a 5 GiB file" 0 $'5368709120\n' "" 'timeout 60 $wine "$work/bin/file_size.exe" <"$work/large"'
rm "$work/large"
# Standard input is binary: a byte 0x1A does not end it.
check "velpack, byte 0x1A" 0 $'0102\n' "" 'printf "A\x1aB\n" | $velpack'
check "velunpack, bytes 0x1A" 0 $'AB\n' "" 'printf "01\x1a\x1a02" | $velunpack'

echo "windows: velcrack"
crackName=$(timeout 60 "$wine" winepath -w "$work/bin/velcrack.exe" </dev/null 2>/dev/null | tr -d '\r')
check "velcrack, pipe" 0 $'16\tHELLO WORLD\n28\t63  CYKCF 2\n13\tKHOORCZRUOG\n' "" \
    'printf "24212 82831 16023 13428 20\n" | $velcrack'
check "velcrack, regular file with CR LF" 0 $'2\tTHIS IS A TEST\n' "" '$velcrack -n 1 <"$work/crlf.txt"'
check "velcrack, empty regular file" 0 $'0\t\n' "" '$velcrack -n=1 <"$work/empty.txt"'
check "velcrack, /dev/null" 1 "" "prefix:Usage: $crackName [options] <<< \"String\"" '$velcrack </dev/null'
check "velcrack -s 2" 2 "" "prefix:flag provided but not defined: -s" '$velcrack -s 2 </dev/null'
check "velcrack, write error" 1 "" "$crackName: error writing standard output: No space left on device"$'\n' \
    'printf "01\n" | $velcrack >/dev/full'

echo "windows: options"
# velpack ARGUMENTS | expected standard output (\n a line feed), for the
# input "This is a test"
while IFS='|' read -r arguments expected; do
    expected=${expected//\\n/$'\n'}
    check "velpack $arguments" 0 "$expected"$'\n' "" "printf 'This is a test\n' | \$velpack $arguments"
done <<'EOF'
-s 2 -g 4|2210 1121 0211 2102 0302 2207 2122
-s=2 --g=4|2210 1121 0211 2102 0302 2207 2122
--s 0b10 -g 0x4|2210 1121 0211 2102 0302 2207 2122
-s -35 -g 04|2210 1121 0211 2102 0302 2207 2122
-s 1_000 -s 2 -g 4|2210 1121 0211 2102 0302 2207 2122
-s 2 -g 4 -- -x|2210 1121 0211 2102 0302 2207 2122
-s 2 -g 4 word -x|2210 1121 0211 2102 0302 2207 2122
-s 2 -g 4 -l 3|2210 1121 0211 \n2102 0302 2207 \n2122
-s 2 -l 10|2210112102\n1121020302\n22072122
-s 9223372036854775807|2513142405142405060525102425
EOF
check "velunpack -s -9223372036854775808" 0 $'G\n' "" 'printf "01" | $velunpack -s -9223372036854775808'
check "velunpack -s=-5" 0 $'HELLO WORLD\n' "" 'printf "0300070710321810130736" | $velunpack -s=-5'

# Option errors: the message, the usage screen and status 2, whatever
# standard input is. The arguments go through the Windows command line, so
# spaces, tabs, quotes and backslashes inside them must come through.
while IFS='|' read -r program arguments message; do
    if [[ $program == velpack ]]; then screen=$packUsage; else screen=$unpackUsage; fi
    check "$program $arguments" 2 "" "$message"$'\n'"$screen" "\$$program $arguments </dev/null"
done <<'EOF'
velpack|---s 2|bad flag syntax: ---s
velpack|-=2|bad flag syntax: -=2
velpack|-x 1|flag provided but not defined: -x
velpack|-s5|flag provided but not defined: -s5
velpack|-x -h|flag provided but not defined: -x
velpack|-s|flag needs an argument: -s
velpack|-s 08|invalid value "08" for flag -s: parse error
velpack|-s=|invalid value "" for flag -s: parse error
velpack|-s -g|invalid value "-g" for flag -s: parse error
velpack|-g 99999999999999999999|invalid value "99999999999999999999" for flag -g: value out of range
velpack|-s '1 2'|invalid value "1 2" for flag -s: parse error
velpack|-s $'1\t'|invalid value "1\t" for flag -s: parse error
velpack|-s 'a"b\'|invalid value "a\"b\\" for flag -s: parse error
velpack|-s １|invalid value "１" for flag -s: parse error
velpack|-s ｘ|invalid value "ｘ" for flag -s: parse error
velpack|-g é|invalid value "é" for flag -g: parse error
velpack|-s=😀|invalid value "😀" for flag -s: parse error
velpack|-ß 1|flag provided but not defined: -ß
velunpack|-g 4|flag provided but not defined: -g
velunpack|-s 0x|invalid value "0x" for flag -s: parse error
velunpack|-s -9223372036854775809|invalid value "-9223372036854775809" for flag -s: value out of range
EOF

echo "windows: usage screen"
for arguments in -h -help --help -h=1 "-s 2 -h"; do
    check "velpack $arguments" 0 "" "$packUsage" "\$velpack $arguments </dev/null"
    check "velunpack $arguments" 0 "" "$unpackUsage" "\$velunpack $arguments </dev/null"
done

echo "windows: round trips"
text=$'Hello, World 2026: \xc3\xbcn\xc3\xafcode \xc5\xbf \xc4\xb1!\n'
while read -r shift group line; do
    check "round trip -s $shift -g $group -l $line" 0 $'HELLO WORLD 2026 NCODE S I\n' "" \
        "printf '%s' \"\$text\" | \$velpack -s $shift -g $group -l $line | \$velunpack -s $shift"
done <<'EOF'
2 4 0
16 5 4
-1 1 1
9223372036854775807 0 7
-9223372036854775808 3 2
EOF
# A long line through pipes, read and written in many pieces.
{ yes 'The quick brown fox jumps over the lazy dog 0123456789' || true; } | head -c 1500000 | tr '\n' ' ' >"$work/long.txt"
printf 'X\n' >>"$work/long.txt"
expected=$(tr '[:lower:]' '[:upper:]' <"$work/long.txt")$'\n'
check "round trip of a 1.5 MB line" 0 "$expected" "" \
    'cat "$work/long.txt" | $velpack -s 7 -g 5 -l 12 | $velunpack -s 7'

echo "windows: errors"
check "velpack, write error" 1 "" "$packName: error writing standard output: No space left on device"$'\n' \
    'printf "hi\n" | $velpack >/dev/full'
check "velunpack, write error" 1 "" "$unpackName: error writing standard output: No space left on device"$'\n' \
    'printf "01\n" | $velunpack >/dev/full'
# The reason a C runtime gives for these differs between Windows and wine.
check "velpack, reader gone" 1 "" "prefix:$packName: error writing standard output: " \
    'cat "$work/long.txt" | $velpack | head -c 1 >/dev/null; exit ${PIPESTATUS[1]}'
check "velpack, standard input closed" 1 "" "prefix:$packName: error reading standard input: " '$velpack <&-'

echo "windows: kernels"
# The kernels that run here as Linux sees them: the flags of /proc/cpuinfo
# are those of the processor that the operating system has enabled (the
# AVX flags only where it saves the vector registers). Under wine the
# codec's own test of the processor and the system must find the same.
flags=" $(sed -n 's/^flags[[:space:]]*:\(.*\)/\1/p' /proc/cpuinfo | head -n 1) "
has() {
    local flag
    for flag; do
        [[ $flags == *" $flag "* ]] || return 1
    done
}
runningKernels=()
if has avx512f avx512bw avx512vl avx512vbmi avx512_vbmi2 avx512_bitalg bmi2 popcnt; then
    runningKernels+=(avx512)
fi
if has avx512f avx512bw avx512vl bmi2 popcnt; then
    runningKernels+=(avx512bw)
fi
if has avx2 bmi1 bmi2 popcnt; then
    runningKernels+=(avx2)
fi
runningKernels+=(portable plain)
status=0
wait "$ctestRun" || status=$?
ctestRun=
cat "$work/ctest.log"
((status == 0)) || fail "ctest under wine: status $status"
checked=$(sed -n 's/^Kernels checked: *//p' "$build/Testing/Temporary/LastTest.log" | tail -n 1 | tr -d '\r')
echo "windows: kernels checked under wine: $checked"
[[ $checked == "${runningKernels[*]}" ]] ||
    fail "kernels run under wine: '$checked', expected '${runningKernels[*]}'"

# The programs with each kernel that runs, named in VEL_KERNEL, give the
# bytes that the Linux programs give; an unknown name is refused.
if [[ ${VEL_WINDOWS_KERNEL_CHOICE:-1} == 1 ]]; then
    linux=${2:-build-ci-gcc}
    if [[ ! -x $linux/velpack/velpack || ! -x $linux/velunpack/velunpack || ! -x $linux/velcrack/velcrack ]]; then
        cmake -S . -B "$linux" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        cmake --build "$linux" --target velpack velunpack velcrack
    fi
    head -c 300000 "$work/long.txt" >"$work/kernel.txt"
    printf 'Hello 2026, w\xc3\xb6rld \xc4\xb1 \xc5\xbf\t\n' >>"$work/kernel.txt"
    "$linux/velpack/velpack" -s 7 -g 5 -l 10 <"$work/kernel.txt" >"$work/kernel.code"
    while IFS='|' read -r program arguments input; do
        # shellcheck disable=SC2086 # the arguments are words
        "$linux/$program/$program" $arguments <"$work/$input" >"$work/linux.out"
        for kernel in "${runningKernels[@]}"; do
            # Once more when wine itself failed (its server gone, which
            # happens now and then on a loaded machine), not the program.
            for attempt in 1 2; do
                status=0
                # shellcheck disable=SC2086
                VEL_KERNEL=$kernel timeout 60 "$wine" "$work/bin/$program.exe" $arguments <"$work/$input" \
                    >"$work/out" 2>"$work/err" || status=$?
                grep -q '^wine client error' "$work/err" || break
                echo "windows: wine failed (attempt $attempt): $(head -n 1 "$work/err")"
                timeout 30 "$wineserver" -p </dev/null >/dev/null 2>&1 || true
            done
            if ((status != 0)) || [[ -s $work/err ]] || ! cmp -s "$work/linux.out" "$work/out"; then
                fail "VEL_KERNEL=$kernel $program $arguments: status $status, not the bytes of Linux"
                head -n 3 "$work/err" || true
            fi
        done
    done <<'EOF'
velpack|-s 7 -g 5 -l 10|kernel.txt
velpack|-s 3|kernel.txt
velpack|-s -1 -g 1|kernel.txt
velpack|-s 2 -l 7|kernel.txt
velunpack|-s 7|kernel.code
velcrack|-n 2|kernel.code
EOF
    running=$(IFS=,; echo "${runningKernels[*]}")
    for program in velpack velunpack velcrack; do
        name=$(timeout 60 "$wine" winepath -w "$work/bin/$program.exe" </dev/null 2>/dev/null | tr -d '\r')
        for kernel in neon avx1024; do
            check "$program, VEL_KERNEL=$kernel" 2 "" \
                "$name: VEL_KERNEL: kernel \"$kernel\" is not built into this program; kernels that run here: ${running//,/, }"$'\n' \
                "printf '01\n' | VEL_KERNEL=$kernel timeout 60 \$wine \"\$work/bin/$program.exe\""
        done
    done
else
    echo "windows: the programs' choice of kernel by VEL_KERNEL not checked (VEL_WINDOWS_KERNEL_CHOICE=0)"
fi

if ((failures)); then
    echo "windows: $failures checks failed"
    exit 1
fi
echo "windows: all checks passed"
