#!/usr/bin/env bash
# Makes the packages with cpack into a temporary directory, checks what they
# hold and runs the programs from each unpacked package. Where lintian is
# installed, any error or warning it reports on the .deb packages fails the
# test (unless VEL_LINTIAN=OFF in the environment).
# Usage: package_test.sh CPACK CPACK_CONFIG CONFIG VERSION LIBRARY [ARCHITECTURE]
# LIBRARY is static or shared, as the codec library was built (shared: the
# package libvel1 besides); ARCHITECTURE is the Debian architecture of a
# cross-build; by default the build machine's.
set -euo pipefail
cpack=$1 config_file=$2 config=$3 version=$4 library=$5 architecture=${6:-}
major=${version%%.*}
# shellcheck source=tests/installed_programs.sh
source "$(dirname "$0")/installed_programs.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

generators=TGZ
if command -v dpkg-deb >/dev/null; then
    generators="DEB;TGZ"
else
    echo "dpkg-deb not found: the .deb is not checked"
fi
"$cpack" --config "$config_file" -G "$generators" -B "$work/out" ${config:+-C "$config"} >/dev/null

# The tarball: one top directory with bin/ and share/man/man1/.
tarball=$(echo "$work"/out/velpack-"$version"-*.tar.gz)
[[ -f $tarball ]] || fail "no velpack-$version-*.tar.gz"
mkdir "$work/tgz"
tar -xzf "$tarball" -C "$work/tgz"
top=$(echo "$work"/tgz/*)
[[ -f $top/share/man/man1/velpack.1 && -f $top/share/man/man1/velunpack.1 && -f $top/share/man/man1/velcrack.1 ]] || fail "tarball lacks a manual page"
for package in velpack libvel-dev; do
    cmp "$(dirname "$0")/../LICENSE" "$top/share/doc/$package/LICENSE" || fail "tarball lacks the licence for $package"
    [[ -f $top/share/doc/$package/NOTICE ]] || fail "tarball lacks the notices for $package"
done
[[ -f $top/include/vel/codec.hpp && -n $(find "$top" -name vel.pc) && -n $(find "$top" -name velConfig.cmake) ]] ||
    fail "tarball lacks the library's header, pkg-config file or CMake package"
check_installed_programs "$top/bin"

if [[ $generators == *DEB* ]]; then
    deb=$(echo "$work"/out/velpack_"$version"_*.deb)
    [[ -f $deb ]] || fail "no velpack_${version}_*.deb"
    [[ $(dpkg-deb -f "$deb" Package) == velpack ]] || fail "package name"
    [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version"
    [[ $(dpkg-deb -f "$deb" Architecture) == "${architecture:-$(dpkg --print-architecture)}" ]] ||
        fail "package architecture: $(dpkg-deb -f "$deb" Architecture)"
    [[ $(dpkg-deb -f "$deb" Maintainer) == *'<'*@*'>' ]] || fail "package maintainer"
    [[ -n $(dpkg-deb -f "$deb" Description) ]] || fail "package description"

    dpkg-deb -x "$deb" "$work/deb"
    # The C library and the C++ one when a program loads them (the C++ one
    # is linked in where the toolchain can; a cross-build links everything
    # in).
    depends=$(dpkg-deb -f "$deb" Depends)
    for program in "$work"/deb/usr/bin/*; do
        needed=$(LC_ALL=C readelf -d "$program")
        if [[ $needed == *'NEEDED'*'libc.so'* ]]; then
            [[ $depends == *libc6* ]] || fail "package dependencies: $depends"
        fi
        if [[ $needed == *'NEEDED'*'libstdc++'* ]]; then
            [[ $depends == *libstdc++6* ]] || fail "package dependencies: $depends"
        fi
    done
    for page in velpack.1 velunpack.1 velcrack.1; do
        cmp <(gzip -dc "$work/deb/usr/share/man/man1/$page.gz") "$(dirname "$0")/../man/$page" ||
            fail ".deb lacks /usr/share/man/man1/$page.gz as the page is"
    done
    check_installed_programs "$work/deb/usr/bin"
    [[ ! -e $work/deb/usr/include ]] || fail "the programs' .deb holds the library's header"

    # The library for programs of one's own, in a package of its own.
    dev=$(echo "$work"/out/libvel-dev_"$version"_*.deb)
    [[ -f $dev ]] || fail "no libvel-dev_${version}_*.deb"
    [[ $(dpkg-deb -f "$dev" Package) == libvel-dev ]] || fail "library package name"
    [[ $(dpkg-deb -f "$dev" Section) == libdevel ]] || fail "library package section"
    dpkg-deb -x "$dev" "$work/dev"
    for header in codec.hpp vel.h version.h export.h; do
        [[ -f $work/dev/usr/include/vel/$header ]] || fail "libvel-dev lacks /usr/include/vel/$header"
    done
    linked=libvel.a
    [[ $library == static ]] || linked=libvel.so
    for file in $linked vel.pc velConfig.cmake velConfigVersion.cmake velTargets.cmake; do
        [[ -n $(find "$work/dev/usr/lib" -name "$file") ]] || fail "libvel-dev lacks $file"
    done
    [[ ! -e $work/dev/usr/bin ]] || fail "libvel-dev holds the programs"
    debs=("$deb" "$dev")
    unpacked_packages=(deb:velpack dev:libvel-dev)

    # The shared library in a package of its own, named after its soname;
    # the link and the headers depend on this very version of it; the
    # programs do not load it.
    if [[ $library == shared ]]; then
        lib=$(echo "$work"/out/libvel"$major"_"$version"_*.deb)
        [[ -f $lib ]] || fail "no libvel${major}_${version}_*.deb"
        [[ $(dpkg-deb -f "$lib" Section) == libs ]] || fail "shared library package section"
        dpkg-deb -x "$lib" "$work/lib"
        so=$(find "$work/lib/usr/lib" -name "libvel.so.$major" -type l)
        [[ -n $so && -f $(dirname "$so")/libvel.so.$version ]] || fail "libvel$major lacks libvel.so.$major"
        [[ -z $(find "$work/lib" -name libvel.so) && ! -e $work/lib/usr/include ]] ||
            fail "libvel$major holds the development files"
        [[ $(dpkg-deb -f "$dev" Depends) == *"libvel$major (= $version)"* ]] ||
            fail "libvel-dev does not depend on libvel$major (= $version): $(dpkg-deb -f "$dev" Depends)"
        [[ $(readlink "$(find "$work/dev/usr/lib" -name libvel.so)") == "libvel.so.$major" ]] ||
            fail "libvel.so does not link to libvel.so.$major"
        [[ $(dpkg-deb -f "$lib" Depends) == *libstdc++* ]] || fail "libvel$major's dependencies: $(dpkg-deb -f "$lib" Depends)"
        for program in "$work"/deb/usr/bin/*; do
            ! LC_ALL=C readelf -d "$program" | grep -q 'NEEDED.*libvel' || fail "$program loads libvel"
        done
        debs+=("$lib")
        unpacked_packages+=("lib:libvel$major")
    fi
    # Each package its own summary (the first line of its description).
    summaries=$(for package in "${debs[@]}"; do dpkg-deb -f "$package" Description | sed -n 1p; done | sort)
    [[ -z $(uniq -d <<<"$summaries") ]] || fail "packages share a summary: $summaries"

    # Each package's documentation: the licence and notices, the copyright
    # file in Debian's format and a changelog whose last entry is this
    # version.
    for unpacked in "${unpacked_packages[@]}"; do
        doc=$work/${unpacked%%:*}/usr/share/doc/${unpacked#*:}
        for file in LICENSE NOTICE copyright changelog.gz; do
            [[ -f $doc/$file ]] || fail "${unpacked#*:} lacks /usr/share/doc/${unpacked#*:}/$file"
        done
        [[ $(head -1 "$doc/copyright") == Format:*copyright-format/1.0/ ]] || fail "copyright file format"
        [[ $(gzip -dc "$doc/changelog.gz" | head -1) == "vel ($version) "* ]] ||
            fail "the changelog's last entry is not $version: $(gzip -dc "$doc/changelog.gz" | head -1)"
    done

    if [[ ${VEL_LINTIAN:-ON} == OFF ]]; then
        echo "lintian left out for this build (VEL_LINTIAN=OFF)"
    elif command -v lintian >/dev/null; then
        # Errors and warnings only; as root lintian says it would rather not
        # run so.
        report=$(lintian --fail-on none "${debs[@]}" 2>&1 | grep -v '^running with root privileges' || true)
        echo "lintian: ${report:-no error, no warning}"
        [[ -z $report ]] || fail "lintian reports the above on the packages"
    else
        echo "lintian not found: the .deb packages are not checked by it"
    fi
fi
echo "packages: OK"
