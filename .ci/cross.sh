#!/usr/bin/env bash
# Cross-builds everything for other Linux architectures with Debian's cross
# compilers (warnings as errors, statically linked) and runs the whole test
# suite of each under qemu-user:
#
#   aarch64   64-bit ARM
#   s390x     64-bit, big-endian, unsigned char
#   i686      32-bit x86
#
# Usage: .ci/cross.sh [ARCH...]        (default: all three)
#        .ci/cross.sh --packages [ARCH...]
#
# --packages prints the Debian packages it needs, one a line, foreign ones
# as NAME:ARCHITECTURE, and does nothing else (.ci/run installs them with
# the rest).
#
# Installs what is missing (the cross compiler, qemu-user-static, and the
# target's libgtest-dev through Debian's multiarch), then runs the builds and
# the tests inside a user and mount namespace of their own, with a private
# binfmt_misc instance that hands foreign programs to qemu (Linux 6.7 or
# later): the tests that start the programs can then run them as they are,
# and nothing is registered for the rest of the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

# ARCH | toolchain file | Debian architecture | qemu target | ELF magic | ELF mask
targets='
aarch64|aarch64-linux-gnu|arm64|aarch64|\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00|\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff
s390x|s390x-linux-gnu|s390x|s390x|\x7f\x45\x4c\x46\x02\x02\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x16|\xff\xff\xff\xff\xff\xff\xff\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff
i686|i686-linux-gnu|i386|i386|\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00|\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff
'
target() { grep "^$1|" <<<"$targets"; }

list_packages=0
if [[ ${1-} == --packages ]]; then
    list_packages=1
    shift
fi
if (($# == 0)); then
    set -- aarch64 s390x i686
fi
for arch in "$@"; do
    target "$arch" >/dev/null || {
        echo "cross: unknown architecture $arch (known: aarch64 s390x i686)"
        exit 2
    }
done

if [[ ${VEL_CROSS_INSIDE:-} != 1 ]]; then
    packages=(cmake ninja-build qemu-user-static)
    foreign=()
    for arch in "$@"; do
        IFS='|' read -r _ triplet debian _ <<<"$(target "$arch")"
        packages+=("g++-$triplet" "libgtest-dev:$debian")
        foreign+=("$debian")
    done
    if ((list_packages)); then
        printf '%s\n' "${packages[@]}"
        exit 0
    fi
    missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    if ((${#missing[@]})); then
        echo "cross: installing ${missing[*]}"
        for debian in "${foreign[@]}"; do
            dpkg --print-foreign-architectures | grep -qx "$debian" || dpkg --add-architecture "$debian"
        done
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
    fi
    # The rest runs in namespaces of its own (see above).
    exec env VEL_CROSS_INSIDE=1 unshare --user --map-root-user --mount bash "$0" "$@"
fi

binfmt=/proc/sys/fs/binfmt_misc
mount -t binfmt_misc binfmt_misc "$binfmt"
interpreters=$(mktemp -d /tmp/vel-cross.XXXXXX)
trap 'rm -rf "$interpreters"' EXIT
status=0
for arch in "$@"; do
    IFS='|' read -r _ triplet _ qemu magic mask <<<"$(target "$arch")"
    build=build-ci-cross-$arch
    # qemu keeps the program's own argv[0] (flag P) when its name ends in
    # -binfmt-P; flag F opens it now, so it serves in every mount namespace.
    ln -sf "$(command -v "qemu-$qemu-static")" "$interpreters/$qemu-binfmt-P"
    printf ':vel-%s:M::%s:%s:%s:PF' "$qemu" "$magic" "$mask" "$interpreters/$qemu-binfmt-P" >"$binfmt/register"

    echo "cross: $arch"
    start=$SECONDS
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/$triplet.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DVEL_WERROR=ON >/dev/null
    # Static linking brings GoogleTest's use of getaddrinfo into the test
    # programs; the linker's note about it says nothing about this code.
    cmake --build "$build" -j 2 2>&1 | { grep -v "warning: Using 'getaddrinfo' in statically linked" || true; }
    ctest --test-dir "$build" --output-on-failure --timeout 600 -j 2 || status=1
    echo "cross: $arch took $((SECONDS - start)) s"
done
exit "$status"
