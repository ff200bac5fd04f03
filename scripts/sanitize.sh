#!/usr/bin/env bash
# Runs the tests under the sanitizers, each build in a directory of its own:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer: every test, unit and end-to-end
#   build-tsan  ThreadSanitizer: the unit tests
#   scripts/sanitize.sh [asan|tsan]      (both, one after the other, by default)
# Every report of every process (the marlet programs the end-to-end tests start included) is
# written below <build>/sanitizer-reports; the run fails when a test fails or a report is there.
# Suppressions cover system libraries only, each with its reason: sanitizers/*.supp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}

# configure_and_test <dir> <ctest arguments...>; the CMake options come in $options.
configure_and_test() {
  local build=$1
  shift
  local reports=$build/sanitizer-reports
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    "${options[@]}" >/dev/null
  cmake --build "$build" -j"$(nproc)"
  rm -rf "$reports"
  mkdir -p "$reports"
  local status=0
  ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan" \
    LSAN_OPTIONS="suppressions=$root/sanitizers/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan" \
    TSAN_OPTIONS="suppressions=$root/sanitizers/tsan.supp:halt_on_error=0:log_path=$reports/tsan" \
    ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@" || status=$?
  local found
  found=$(find "$reports" -type f | wc -l)
  if [ "$found" -gt 0 ]; then
    echo "$found sanitizer report file(s) in $reports:" >&2
    find "$reports" -type f -exec sh -c 'echo "== $1"; head -40 "$1"' _ {} \; >&2
    status=1
  fi
  return $status
}

status=0
if [ "$which" = all ] || [ "$which" = asan ]; then
  options=(-DMARLET_SANITIZE=ON)
  configure_and_test "$root/build-asan" || status=1
fi
if [ "$which" = all ] || [ "$which" = tsan ]; then
  options=(-DMARLET_SANITIZE_THREAD=ON -DMARLET_E2E_TESTS=OFF)
  configure_and_test "$root/build-tsan" || status=1
fi
exit $status
