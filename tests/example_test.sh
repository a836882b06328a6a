#!/usr/bin/env bash
# The codec as a library, as an outside project meets it:
# - the build installed into a temporary prefix, and the examples (examples/)
#   built against it with CMake's find_package: a C++20 program, a C
#   program, a C++17 program on the C header (which stays C++17), and a
#   shared library of one's own, built with hidden visibility, with the
#   static libvel.a inside, which exports its own function alone; the C
#   example again in a project of C alone; the C++ example again with
#   pkg-config, and the C one as C99 with every warning an error;
# - the codec alone built as a shared library (BUILD_SHARED_LIBS=ON) and
#   installed: its dynamic symbols are exactly those of the headers, and the
#   C example and the Python ctypes example over libvel.so code the same
#   bytes as the installed programs;
# - a project that adds this one with add_subdirectory (examples/subproject)
#   configures and builds without GoogleTest or any other package, and
#   gets neither the programs nor their packages.
# Usage: example_test.sh CMAKE BUILD_DIR CONFIG SOURCE_DIR CXX [FLAGS...]
# FLAGS are given to the compiler and the linker (those the library was
# built with that the example must share, such as a sanitizer's).
set -euo pipefail
cmake=$1 build=$2 config=$3 source=$4 cxx=$5
shift 5
flags="$*"
case $cxx in
    *clang++*) cc=${cxx/clang++/clang} ;;
    *g++*) cc=${cxx/g++/gcc} ;;
    *) cc=cc ;;
esac

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" ${config:+--config "$config"} >/dev/null
velpack=$(find "$prefix" -name velpack -type f | head -n 1)
velunpack=$(find "$prefix" -name velunpack -type f | head -n 1)
pc_dir=$(dirname "$(find "$prefix" -name vel.pc)")

# run_quiet LOG COMMAND...: the command's output only when it fails.
run_quiet() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { cat "$log"; fail "$*"; }
}

# same_bytes NAME PROGRAM... : each example's output for a few inputs is the
# installed programs' (encode SHIFT GROUP LINE, decode SHIFT).
same_bytes() {
    local name=$1
    shift
    local text
    for text in $'This is a test\nsecond line' $'  Hello, World! \xc4\xb1\xc5\xbf \t' '' 'Attack at dawn 05:30'; do
        [[ $(printf '%s' "$text" | "$@" encode 2 4 3) == $(printf '%s' "$text" | "$velpack" -s 2 -g 4 -l 3) ]] ||
            fail "$name encode of '$text' differs from velpack"
        local code
        code=$(printf '%s' "$text" | "$velpack" -s -7 -g 5)
        [[ $(printf '%s\n' "$code" | "$@" decode -7) == $(printf '%s\n' "$code" | "$velunpack" -s -7) ]] ||
            fail "$name decode of '$code' differs from velunpack"
    done
    echo "$name: the bytes of velpack and velunpack"
}

# The exported target names its include folder once.
includes=$(sed -n 's/^ *INTERFACE_INCLUDE_DIRECTORIES "\(.*\)"/\1/p' "$(find "$prefix" -name velTargets.cmake)")
[[ $includes == '${_IMPORT_PREFIX}/include' ]] || fail "vel::codec's include folders: $includes"

echo "--- find_package(vel CONFIG): C++, C and a shared library of one's own"
run_quiet "$work/configure.log" "$cmake" -S "$source/examples" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
run_quiet "$work/build.log" "$cmake" --build "$work/cmake"
"$work/cmake/vel-example"
same_bytes vel-c-example "$work/cmake/vel-c-example"
"$work/cmake/vel-cxx17-example" >/dev/null || fail "vel-cxx17-example"
grep -q -- '-std=c++17' "$work/cmake/CMakeFiles/vel-cxx17-example.dir/flags.make" 2>/dev/null ||
    grep -rq -- '-std=c++17' "$work/cmake/build.ninja" 2>/dev/null || fail "vel-cxx17-example not compiled as C++17"
wrap=$(find "$work/cmake" -name 'libvel-wrap.so' | head -n 1)
[[ -n $wrap ]] || fail "libvel-wrap.so not built"
# Its dynamic symbols: its own function, none of the codec's (which would
# bind a host's libvel.so.1 to this copy, or this one's calls to the host's).
exported=$(nm -D --defined-only "$wrap" | awk '{print $3}' | grep -E '^(vel|_ZN3vel|_ZNK3vel)' | sort | tr '\n' ' ')
[[ $exported == 'vel_wrap_reading_size ' ]] || fail "libvel-wrap.so exports the codec's symbols: $exported"
echo "libvel-wrap.so: exports vel_wrap_reading_size alone"
if [[ -z $flags ]] && command -v python3 >/dev/null; then
    python3 -c 'import ctypes, sys
wrap = ctypes.CDLL(sys.argv[1])
sys.exit(0 if wrap.vel_wrap_reading_size(b"0203 04", 7) == 3 else 1)' "$wrap" || fail "libvel-wrap.so does not decode"
fi
echo "libvel-wrap.so: libvel.a linked into a shared library"

echo "--- find_package(vel CONFIG) in a project of C alone"
run_quiet "$work/c-configure.log" "$cmake" -S "$source/examples/c-project" -B "$work/c-project" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags"
if [[ -z $flags ]]; then
    run_quiet "$work/c-build.log" "$cmake" --build "$work/c-project"
    same_bytes "vel-c-example (project of C)" "$work/c-project/vel-c-example"
else
    echo "left to the build without sanitizers (whose C++ run-time only the C++ driver links)"
fi

echo "--- pkg-config --cflags --libs vel"
command -v pkg-config >/dev/null || fail "pkg-config not found (Debian package pkgconf)"
pc_flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs vel)
pc_static=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs --static vel)
# shellcheck disable=SC2086 # the flags are words on purpose
"$cxx" -std=c++20 $flags "$source/examples/vel-example.cpp" $pc_flags -o "$work/vel-example"
"$work/vel-example" >/dev/null
# Linked by the C compiler, as a C project would; with a sanitizer's flags
# by the C++ one, whose driver adds the sanitizer's C++ run-time that the
# instrumented library needs.
c_linker=$cc
[[ -z $flags ]] || c_linker=$cxx
pc_cflags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags vel)
# shellcheck disable=SC2086
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $flags -c "$source/examples/vel-c-example.c" \
    $pc_cflags -o "$work/vel-c-example.o"
# shellcheck disable=SC2086
"$c_linker" $flags "$work/vel-c-example.o" $pc_static -o "$work/vel-c-example"
same_bytes "vel-c-example (pkg-config)" "$work/vel-c-example"
# Under C++17 the C++ header says what it needs.
# shellcheck disable=SC2086
if "$cxx" -std=c++17 -x c++ -fsyntax-only $pc_flags - <<<'#include "vel/codec.hpp"' 2>"$work/cxx17.log"; then
    fail "vel/codec.hpp compiled as C++17"
fi
grep -q 'vel/codec.hpp needs C++20' "$work/cxx17.log" || { cat "$work/cxx17.log"; fail "no clear message under C++17"; }

if [[ -n $flags ]]; then
    echo "--- the shared library and the subproject: left to the build without sanitizers"
    exit 0
fi

echo "--- BUILD_SHARED_LIBS=ON: libvel.so.1 and the programs, as a distribution builds them"
# In a folder of the build, kept from one run to the next.
shared=$build/shared-library-build
run_quiet "$work/shared-configure.log" "$cmake" -S "$source" -B "$shared" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DVEL_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
run_quiet "$work/shared-build.log" "$cmake" --build "$shared" --parallel "$(nproc)"
run_quiet "$work/shared-install.log" "$cmake" --install "$shared" --prefix "$work/shared-prefix"
libvel=$(find "$work/shared-prefix" -name 'libvel.so' | head -n 1)
[[ -n $libvel ]] || fail "libvel.so not installed"
# The dynamic symbols: the functions and classes of vel/codec.hpp and vel/vel.h, and nothing else.
nm -D --defined-only "$libvel" | awk '{print $3}' | c++filt | sed -e 's/(.*//' -e 's/\[abi:[a-z0-9]*\]//g' | sort -u >"$work/symbols"
cat >"$work/expected" <<'SYMBOLS'
vel::Decoder::Decoder
vel::Decoder::feed
vel::Decoder::finish
vel::Decoder::kernel
vel::Decoder::operator=
vel::Decoder::reset
vel::Decoder::~Decoder
vel::Encoder::Encoder
vel::Encoder::feed
vel::Encoder::finish
vel::Encoder::kernel
vel::Encoder::operator=
vel::Encoder::reset
vel::Encoder::~Encoder
vel::builtKernels
vel::decode
vel::encode
vel::kernelRuns
vel::version
vel_decode
vel_decoded_size_bound
vel_decoder_feed
vel_decoder_finish
vel_decoder_free
vel_decoder_kernel
vel_decoder_new
vel_decoder_reset
vel_decoder_decode
vel_encode
vel_encoded_size_bound
vel_encoder_feed
vel_encoder_finish
vel_encoder_free
vel_encoder_kernel
vel_encoder_new
vel_encoder_reset
vel_encoder_encode
vel_kernel
vel_status_text
vel_version
vel_version_number
SYMBOLS
sort -u -o "$work/expected" "$work/expected"
diff -u "$work/expected" "$work/symbols" || fail "libvel.so exports other symbols than its headers declare"
echo "libvel.so: exports exactly the headers' functions and classes"
# The soname changes with the major version alone (docs/library.md).
major=$(sed -n 's/^#define VEL_VERSION_MAJOR //p' "$(find "$work/shared-prefix" -name version.h)")
soname=$(LC_ALL=C readelf -d "$libvel" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == "libvel.so.$major" ]] || fail "soname $soname, not libvel.so.$major"
shared_pc=$(dirname "$(find "$work/shared-prefix" -name vel.pc)")
shared_flags=$(PKG_CONFIG_PATH=$shared_pc pkg-config --cflags --libs vel)
# shellcheck disable=SC2086
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror "$source/examples/vel-c-example.c" \
    $shared_flags -o "$work/vel-c-example-shared"
LD_LIBRARY_PATH=$(dirname "$libvel") same_bytes "vel-c-example (libvel.so)" "$work/vel-c-example-shared"
# Python is not among what the tests need; where it is missing (a minimal
# system), the ctypes example is said to be left out. CI has it.
if command -v python3 >/dev/null; then
    same_bytes "vel_ctypes.py (libvel.so)" python3 "$source/examples/vel_ctypes.py" "$libvel"
else
    echo "vel_ctypes.py: not run, python3 not found"
fi

# Its packages: libvel1, libvel-dev and velpack, under lintian.
version=$(sed -n 's/^#define VEL_VERSION_STRING "\(.*\)"/\1/p' "$(find "$work/shared-prefix" -name version.h)")
bash "$source/tests/package_test.sh" "$(dirname "$cmake")/cpack" "$shared/CPackConfig.cmake" Release "$version" shared ||
    fail "the shared build's packages"

echo "--- add_subdirectory: without GoogleTest or any other package"
run_quiet "$work/subproject-configure.log" "$cmake" -S "$source/examples/subproject" -B "$work/subproject" \
    -DVEL_SOURCE_DIR="$source" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release -DVEL_KERNELS= \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
run_quiet "$work/subproject-build.log" "$cmake" --build "$work/subproject"
"$work/subproject/host-program"
# The host keeps its own library folder: only a top-level vel picks
# Debian's multiarch one.
grep -qx 'CMAKE_INSTALL_LIBDIR:PATH=lib' "$work/subproject/CMakeCache.txt" ||
    fail "the host project's library folder: $(grep CMAKE_INSTALL_LIBDIR: "$work/subproject/CMakeCache.txt")"
[[ ! -e $work/subproject/CPackConfig.cmake ]] || fail "the host project got the packages of vel"
if find "$work/subproject" -name 'velpack*' -type f | grep -q .; then
    fail "the host project built the programs of vel"
fi
echo "subproject: the codec alone"
