#!/usr/bin/env bash
# Builds the libFuzzer targets (scripts/build-fuzz.sh: clang, ASan+UBSan) and runs each for
# MINUTES (default 30), one after the other, then prints per target: the time it ran,
# executions, coverage (cov/ft), corpus size and findings.
#   scripts/fuzz.sh [MINUTES] [TARGET...]      e.g. scripts/fuzz.sh 5 url whitelist
# TARGET is a name without "_fuzz"; none means all. MARLET_FUZZ_JOBS=N runs N targets at once.
# Each target starts from its seeds in fuzz/corpus/<name> (and fuzz/<name>.dict, when there is
# one); what it adds to its corpus, its findings and its log stay in build-fuzz/fuzz-work/<name>,
# out of git. A finding is fixed in the code, gets a unit test, and its input joins the seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MARLET_FUZZ_BUILD_DIR:-$root/build-fuzz}
minutes=${1:-30}
shift || true
jobs=${MARLET_FUZZ_JOBS:-1}

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for source in "$root"/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    names+=("${name%_fuzz}")
  done
fi
targets=()
for name in "${names[@]}"; do targets+=("${name}_fuzz"); done
bash "$root/scripts/build-fuzz.sh" --target "${targets[@]}"

run() {
  local name=$1 work=$build/fuzz-work/$1
  mkdir -p "$work/corpus" "$work/findings"
  local seeds=() dict=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  [ -f "$root/fuzz/$name.dict" ] && dict=("-dict=$root/fuzz/$name.dict")
  local start=$SECONDS
  # New inputs go to the first directory only; the seeds are read. The timeout is wall time,
  # generous for a fuzzer under nice on a busy machine.
  "$build/fuzz/${name}_fuzz" "$work/corpus" "${seeds[@]}" "${dict[@]}" \
    -max_total_time=$((minutes * 60)) -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" >"$work/log" 2>&1 || true
  echo $((SECONDS - start)) >"$work/seconds"
}

# The figures of one run, from its log: the last status line and the final statistics.
report() {
  local name=$1 work=$build/fuzz-work/$1
  local status execs cov ft corpus findings
  status=$(grep -E '^#[0-9]+' "$work/log" | tail -1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")
  corpus=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[bKM]*b*\).*/\1/p' <<<"$status")
  findings=$(find "$work/findings" -type f | wc -l)
  printf '%-16s %6ss %12s %8s %8s %10s %8s\n' "$name" "$(cat "$work/seconds")" "${execs:-?}" \
    "${cov:-?}" "${ft:-?}" "${corpus:-?}" "$findings"
  find "$work/findings" -type f -printf '    %p\n'
}

pending=("${names[@]}")
while [ ${#pending[@]} -gt 0 ]; do
  batch=("${pending[@]:0:jobs}")
  pending=("${pending[@]:jobs}")
  for name in "${batch[@]}"; do run "$name" & done
  wait
done

printf '%-16s %7s %12s %8s %8s %10s %8s\n' target time executions cov ft corpus findings
for name in "${names[@]}"; do report "$name"; done
