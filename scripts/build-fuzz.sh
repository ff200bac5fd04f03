#!/usr/bin/env bash
# Configures and builds the libFuzzer targets with clang in ./build-fuzz (or $MARLET_FUZZ_BUILD_DIR),
# warnings as errors, so that code GCC accepts but clang refuses fails here too. Builds only;
# run the programs under build-fuzz/fuzz/ to fuzz.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MARLET_FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DMARLET_FUZZ=ON -DMARLET_TESTS=OFF \
  -DMARLET_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" "$@"
