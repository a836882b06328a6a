#!/usr/bin/env bash
# The npm package velpack, once web.sh has built build-web and ctest has run
# the package's tests there (velpack_package, velpack_package_bundle): checks
# that the web workflow left the packed package at build-web/velpack-VERSION.tgz
# with what a user needs, and prints the size of what a browser with
# WebAssembly SIMD loads for `import {encode, decode} from 'velpack'`, held
# to 40 KiB with gzip -9.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(vel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
tarball=build-web/velpack-$version.tgz
[[ -f $tarball ]] || { echo "web-package: $tarball is missing" >&2; exit 1; }

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
tar -xzf "$tarball" -C "$unpacked"
for file in package.json LICENSE NOTICE README.md index.js index.d.ts crack.js crack.d.ts \
            lib/codec-simd.wasm lib/codec-portable.wasm lib/crack-model.wasm; do
  [[ -f $unpacked/package/$file ]] || { echo "web-package: $tarball lacks $file" >&2; exit 1; }
done

# The codec's entry and its imports in the browser, with the SIMD module.
entry=(index.js lib/codec.js lib/options.js lib/module.js lib/load-browser.js lib/codec-simd.js lib/codec-simd.wasm)
raw=0
compressed=0
for file in "${entry[@]}"; do
  raw=$((raw + $(wc -c <"$unpacked/package/$file")))
  compressed=$((compressed + $(gzip -9c "$unpacked/package/$file" | wc -c)))
done
echo "web-package: $tarball is $(wc -c <"$tarball") bytes; the codec's entry with SIMD is $raw bytes," \
     "$compressed bytes with gzip -9 (limit 40960)"
if ((compressed > 40960)); then
  echo "web-package: the codec's entry is over 40 KiB with gzip -9" >&2
  exit 1
fi
