#!/usr/bin/env bash
# Configures and builds the project in ./build (or $MARLET_BUILD_DIR). Warnings are errors in CI.
# Arguments are passed to the build step (e.g. --target marlet).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MARLET_BUILD_DIR:-$root/build}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLET_WERROR="$werror" >/dev/null
cmake --build "$build" -j"$(nproc)" "$@"
