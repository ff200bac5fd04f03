#!/usr/bin/env bash
# Builds everything and runs every test: the C++ suites through CTest, the page script with Node.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MARLET_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# With only the built-ins of the lowest Node.js the project supports (js/package.json's engines),
# whatever Node.js this machine has.
if [ -d "$root/js/test" ]; then
  node --require "$root/js/lowest-node/restrict.cjs" --test "$root/js/test/" "$root/tests/example/"
fi
# The page API's declarations, on samples that use every one of them.
if command -v node >/dev/null; then
  tsc="$root/js/node_modules/.bin/tsc"
  if [ ! -x "$tsc" ]; then
    echo "test: TypeScript is missing; run scripts/setup.sh (npm ci in js/)" >&2
    exit 1
  fi
  "$tsc" -p "$root/js/types-check"
fi
