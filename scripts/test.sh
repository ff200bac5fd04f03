#!/usr/bin/env bash
# Builds everything and runs every test: the C++ suites through CTest, the page script with Node.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MARLET_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
if [ -d "$root/js/test" ]; then
  node --test "$root/js/test/" "$root/tests/example/"
fi
