#!/usr/bin/env bash
# Runs one fuzz target (zrfuzz_<name>, built with -DZR_BUILD_FUZZERS=ON) for
# SECONDS seconds on its corpus: the folder BUILD_DIR/fuzz-corpus/<name>,
# started from the target's seeds (zrfuzz-seeds-<name>) and kept between
# runs, so a longer run goes on from what earlier ones found. An input that
# crashes, hangs (10 s) or leaks is kept as BUILD_DIR/fuzz-artifacts/<name>-*
# and fails the run. Prints the number of inputs run.
#   scripts/run-fuzz.sh TARGET SECONDS [BUILD_DIR]
# Extra libFuzzer flags may follow in ZR_FUZZ_FLAGS.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [BUILD_DIR]" >&2
  exit 2
fi
target=$1
seconds=$2
build=${3:-build/fuzz}
program="$build/bin/zrfuzz_$target"
seeds="$build/bin/zrfuzz-seeds-$target"
for needed in "$program" "$seeds"; do
  [ -x "$needed" ] || { echo "$needed is not built (configure with -DZR_BUILD_FUZZERS=ON)" >&2; exit 2; }
done
corpus="$build/fuzz-corpus/$target"
artifacts="$build/fuzz-artifacts"
mkdir -p "$corpus" "$artifacts"
"$seeds" "$corpus" >/dev/null
log="$build/fuzz-artifacts/$target.log"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
# shellcheck disable=SC2086
"$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$artifacts/$target-" ${ZR_FUZZ_FLAGS:-} "$corpus" \
  >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
if [ $status -ne 0 ]; then
  tail -n 60 "$log" >&2
  echo "$target: FAILED after ${runs:-?} inputs (log: $log)" >&2
  exit 1
fi
echo "$target: ${runs:-?} inputs in $seconds s, no crash, hang or leak"
