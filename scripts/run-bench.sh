#!/usr/bin/env bash
# Builds the benchmarks in a release build and runs them. Arguments go to
# zrprint_bench (for example --benchmark_filter=PrintSamplePages/256 or
# --benchmark_format=json).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZR_BUILD_BENCHMARKS=ON \
      -DZR_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench --target zrprint_bench
build/bench/bin/zrprint_bench "$@"
