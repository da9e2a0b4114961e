#!/usr/bin/env bash
# Runs one fuzz target (zrfuzz_<name>, built with -DZR_BUILD_FUZZERS=ON) for
# about SECONDS seconds: batches of inputs with a new random seed each, until
# the time is up or a batch fails (its input is kept in fuzz-<name>-input.bin).
#   scripts/run-fuzz.sh TARGET SECONDS [BUILD_DIR]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [BUILD_DIR]" >&2
  exit 2
fi
target=$1
seconds=$2
build=${3:-build/test}
program="$build/bin/zrfuzz_$target"
[ -x "$program" ] || { echo "$program is not built (configure with -DZR_BUILD_FUZZERS=ON)" >&2; exit 2; }
end=$((SECONDS + seconds))
seed=1
total=0
while [ $SECONDS -lt $end ]; do
  "$program" -runs=20000 -seed=$seed -artifact="fuzz-$target-input.bin" >/dev/null
  total=$((total + 20000))
  seed=$((seed + 1))
done
echo "$target: $total inputs in $seconds s, no crash"
