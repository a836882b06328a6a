#!/usr/bin/env bash
# Installs the build into a temporary prefix with cmake --install and runs
# the installed programs.
# Usage: install_test.sh CMAKE BUILD_DIR CONFIG BINDIR MANDIR SOURCE_DIR
# where BINDIR and MANDIR are the install directories relative to the prefix.
set -euo pipefail
cmake=$1 build=$2 config=$3 bindir=$4 mandir=$5 source=$6
# shellcheck source=tests/installed_programs.sh
source "$(dirname "$0")/installed_programs.sh"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" ${config:+--config "$config"} >/dev/null

for page in velpack.1 velunpack.1 velcrack.1; do
    cmp "$source/man/$page" "$prefix/$mandir/man1/$page" || fail "manual page $page not installed as it is"
done
for package in velpack libvel-dev; do
    for file in LICENSE NOTICE; do
        cmp "$source/$file" "$prefix/share/doc/$package/$file" || fail "$file not installed for $package"
    done
done
check_installed_programs "$prefix/$bindir"

# The installed tree does not depend on where it was installed.
mv "$prefix" "$prefix.moved"
prefix=$prefix.moved
check_installed_programs "$prefix/$bindir"
echo "installed tree: OK"
