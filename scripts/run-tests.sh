#!/usr/bin/env bash
# Checks that includes keep the layers, that no ID constant spells out a
# number the ID tables name and that sources keep the checked-in formatting,
# then builds every test suite with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them all; the benchmarks are built too and run once as a smoke test
# (no figure checked), so they keep building, and the fuzz targets are built
# (with the standalone driver) and each runs a few seconds on its
# seeds as a test (about a minute in all). The programs are built once more
# as the release build (what scripts/run-main.sh builds, in its own tree);
# both builds turn warnings into errors. The tests that start threads are
# then built and run once more under ThreadSanitizer. The setup adds
# Chromium, which the web view's browser test drives headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests
# The layering, ID and formatting checks come first: they take seconds.
python3 scripts/check-layers.py
python3 scripts/check-ids.py
bash scripts/check-format.sh
# Every tree is a unity build (sources compiled a batch at a time, see
# CMakeLists.txt), and the sanitizer trees carry line tables only (-g1): the
# sanitizers' reports still name file and line, for a quarter less compiling.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
debug_info=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
# The sanitizer tree is built with clang: with the sanitizers at -O0 it
# compiles in a little over half gcc's time, and its UndefinedBehaviorSanitizer
# also checks calls through function pointers of the wrong type. The fuzz
# targets there take the standalone driver, as under gcc
# (-DZR_FUZZ_STANDALONE=ON). A tree configured before with another compiler
# is configured afresh.
if [ -f build/test/CMakeCache.txt ] &&
  ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' build/test/CMakeCache.txt; then
  rm -rf build/test/CMakeCache.txt build/test/CMakeFiles
fi
cmake -S . -B build/test -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=ON -DZR_BUILD_BENCHMARKS=ON -DZR_BUILD_FUZZERS=ON \
  -DZR_FUZZ_STANDALONE=ON -DZR_WARNINGS_AS_ERRORS=ON "${unity[@]}" "${debug_info[@]}" >/dev/null
cmake --build build/test
# The release build of the programs, without the tests, with the default
# compiler (gcc), as scripts/run-main.sh builds them: the optimiser finds
# warnings the debug build does not.
cmake -S . -B build/release-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DZR_BUILD_TESTS=OFF \
  -DZR_WARNINGS_AS_ERRORS=ON "${unity[@]}" >/dev/null
cmake --build build/release-check
# The programs' threads under ThreadSanitizer, before the test run so that
# its summary closes the output: only the small program of the tests that
# start threads and the libraries it links are built in this tree (a minute
# or two), and any report fails the run. The semaphore case that needs to
# start as the process's only thread runs in the test run: the checker has
# threads of its own. The case of the single-thread shortcuts (the kernel
# allocator's, the reference counts') starts alone in a process of its own,
# then starts a second thread: the checker sees what was done alone and what
# both threads do.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZR_SANITIZE=thread "${unity[@]}" \
  "${debug_info[@]}" >/dev/null
cmake --build build/tsan --target zrthread_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=tests/tsan-suppressions.txt
build/tsan/bin/zrthread_tests --gtest_color=no \
  --gtest_filter=-DdiSemaphoreAlone.*:KernelSingleThread.*
build/tsan/bin/zrthread_tests --gtest_color=no --gtest_filter=KernelSingleThread.*
unset TSAN_OPTIONS
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
