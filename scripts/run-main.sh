#!/usr/bin/env bash
# Builds the release configuration and runs the main job: the driver host
# prints the built-in sample document through the graphics driver into
# out/sample.pjl (zrprint reports each page and the total), then the job
# file is described (bytes, PJL lines).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZR_BUILD_TESTS=OFF >/dev/null
cmake --build build/release
mkdir -p out
./build/release/bin/zrprint -o out/sample.pjl "$@"

job=out/sample.pjl
echo "job file: $job"
echo "bytes:    $(wc -c < "$job")"
# zrprint's last line above names the pages it sent; here the job's PJL
# lines and its PCL XL stream header are shown as they are.
echo "PJL lines and the PCL XL stream header:"
LC_ALL=C grep -a -o -E '@PJL[ -~]*|\) [ -~]*XL;[ -~]*' "$job" | sed 's/^/  /'
