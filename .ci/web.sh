#!/usr/bin/env bash
# The browser page: installs what it needs (Emscripten, Node.js, chromium),
# then does what the web workflow preset does, with warnings as errors: the
# programs and the WebAssembly module built, the site put together in
# build-web/site, and its tests run in headless chromium (each test and the
# whole run bounded by ctest's timeout). Prints the size of the site, raw
# and compressed.
set -euo pipefail
cd "$(dirname "$0")/.."

sh tools/prerequisites.sh web
cmake --preset web -DVEL_WERROR=ON
cmake --build --preset web
ctest --preset web --timeout 600
timeout 300 bash .ci/web-package.sh

raw=0
compressed=0
loaded=0  # what a browser with WebAssembly SIMD loads: all but the portable module
for file in build-web/site/*; do
  size=$(gzip -9c "$file" | wc -c)
  raw=$((raw + $(wc -c <"$file")))
  compressed=$((compressed + size))
  [[ $file == */module-portable.js ]] || loaded=$((loaded + size))
done
echo "web: the site is $raw bytes, $compressed bytes compressed with gzip -9; a browser with SIMD loads $loaded of them"
