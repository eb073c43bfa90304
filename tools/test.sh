#!/usr/bin/env bash
# Builds DOV and runs every test twice: an optimised build, then a build with
# the address and undefined-behaviour sanitizers (optimised too, with debug
# information and array bounds checks). Then the tests of runs on many threads
# at once under the thread sanitizer. Exits non-zero on any failure, and when
# a build finds no test (a build folder configured without them). Last, the
# two fuzzing harnesses (clang-14, address and undefined-behaviour sanitizers)
# for a bounded time each from the seed decks: any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDOV_TESTS=ON -DDOV_PYTHON=ON
cmake --build build -j "$jobs"
ctest --test-dir build --no-tests=error --output-on-failure -j "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOV_SANITIZE=ON -DDOV_TESTS=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --no-tests=error --output-on-failure -j "$jobs"

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOV_TSAN=ON -DDOV_TESTS=ON
cmake --build build-tsan -j "$jobs" --target dov_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  build-tsan/dov_tests --gtest_filter='Api.Concurrent*:Batch.ThreadsShareOneGroupSolve'
bash tools/fuzz.sh --ci --jobs "$jobs"
echo "all tests passed"
