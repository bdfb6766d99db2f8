#!/usr/bin/env bash
# Compares fsmfuse with the narrow reader it grew from (commit 88285f8, the
# last before the reader learned the BLIF of other tools) on fresh generated
# pairs: every pair that reader merged must give the same output, log,
# standard output, standard error and status (tests/compat/compat.py says
# what may differ). Builds that commit once, in build-compat-88285f8/.
#
#   scripts/compat-sweep.sh [COUNT [FIRST]]   COUNT fresh pairs (100000) from seed FIRST
#   scripts/compat-sweep.sh --record          records the expected results the
#                                             test suite checks (2,500 pairs)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
old=88285f8
old_build=$root/build-compat-$old
if [ ! -x "$old_build/bin/fsmfuse" ]; then
  rm -rf "$old_build"
  mkdir -p "$old_build/src"
  git archive "$old" | tar -x -C "$old_build/src"
  cmake -S "$old_build/src" -B "$old_build/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DFSMFUSE_TESTS=OFF -DFSMFUSE_BENCH=OFF >/dev/null
  cmake --build "$old_build/build" --target fsmfuse -j"$(nproc)" >/dev/null
  mkdir -p "$old_build/bin"
  cp "$old_build/build/src/driver/fsmfuse" "$old_build/bin/fsmfuse"
fi
if [ "${1:-}" = "--record" ]; then
  exec python3 tests/compat/compat.py record "$old_build/bin/fsmfuse" \
       tests/data/compat/expected.jsonl.xz --first 1 --count 2500
fi
[ -x build/src/driver/fsmfuse ] || scripts/setup.sh build
python3 tests/compat/compat.py sweep "$old_build/bin/fsmfuse" build/src/driver/fsmfuse \
        --count "${1:-100000}" --first "${2:-1000000}"
