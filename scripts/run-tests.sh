#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the ordinary build, then
# the same tests under the address and undefined-behaviour sanitizers, then
# a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scripts/setup.sh build
ctest --test-dir build --output-on-failure -j"$jobs" -LE long

echo "== sanitizer build (address, undefined)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DFSMFUSE_SANITIZE=ON -DFSMFUSE_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_stack_use_after_return=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE "slow|long"

if ls fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  echo "== fuzz targets (short runs)"
  scripts/fuzz.sh 60
fi
