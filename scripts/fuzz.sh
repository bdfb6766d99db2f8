#!/usr/bin/env bash
# Runs the libFuzzer targets.
#
#   scripts/fuzz.sh [SECONDS]             each target for SECONDS (default 60),
#                                         one after the other, under the address
#                                         and undefined-behaviour sanitizers
#   scripts/fuzz.sh --campaign SECONDS [TARGET...]
#                                         a long campaign: the targets named
#                                         (all when none is) at the same time for
#                                         SECONDS on a build with coverage only
#                                         (three to five times the inputs a
#                                         second) and inputs of at most 4 KB,
#                                         then every input the campaign kept run
#                                         again under the sanitizers, and the
#                                         corpus minimised into fuzz/corpus/
#
# Each target starts from examples/, the small benchmark circuits beside the
# checkout when there are any, its corpus in fuzz/corpus/<target>/ and the
# inputs of mended findings in fuzz/regressions/<target>/.
# Whatever a target finds is left in fuzz-findings/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
campaign=0
if [ "${1:-}" = "--campaign" ]; then campaign=1; shift; fi
seconds=${1:-60}
targets=$(ls fuzz/*_fuzz.cpp | xargs -n1 basename | sed 's/\.cpp$//')
if [ $campaign = 1 ] && [ $# -gt 1 ]; then
  shift
  for t in "$@"; do
    [ -f "fuzz/$t.cpp" ] || { echo "no fuzz target $t (one of: $(echo $targets))" >&2; exit 2; }
  done
  targets="$*"
fi

build_targets() {  # DIR SANITIZERS
  CC=clang CXX=clang++ cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFSMFUSE_FUZZ=ON -DFSMFUSE_FUZZ_SANITIZERS="$2" -DFSMFUSE_TESTS=OFF -DFSMFUSE_BENCH=OFF >/dev/null
  cmake --build "$1" -j"$(nproc)" --target $targets
}

seed_corpus() {  # TARGET DIR
  mkdir -p "$2"
  cp examples/*.blif "$2"/ 2>/dev/null || true
  if [ -d ../shared/benchmarks ]; then
    find ../shared/benchmarks -name '*.blif' -size -8k -exec cp {} "$2"/ \;
  fi
  [ -d "fuzz/corpus/$1" ] && cp fuzz/corpus/"$1"/* "$2"/ 2>/dev/null || true
  # Inputs that once showed a fault: run first, every time, even when a
  # minimised corpus no longer needs them for coverage.
  [ -d "fuzz/regressions/$1" ] && cp fuzz/regressions/"$1"/* "$2"/ 2>/dev/null || true
}

# Memory freed by one input is soon reused by the next (a small quarantine,
# no filling of new blocks, short allocation stacks): most inputs allocate
# and free a few managers, and page faults otherwise cost more than the work
# itself. Use-after-free within an input is still caught.
export ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=16:max_malloc_fill_size=0:malloc_context_size=5
# The entropic schedule spends most of the time of an input weighing the
# thousands of features it touched: without it, three times the inputs.
fuzz_flags=(-entropic=0 -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1)
summary='^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)'

mkdir -p fuzz-findings
status=0
found() {  # TARGET
  if ls fuzz-findings/"$1"-* >/dev/null 2>&1; then
    echo "FAIL: $1 found a problem:"; ls fuzz-findings/"$1"-*; status=1
  fi
}

if [ $campaign = 0 ]; then
  build_targets build-fuzz "address,undefined"
  for t in $targets; do
    corpus=build-fuzz/corpus/$t
    seed_corpus "$t" "$corpus"
    echo "== $t for ${seconds}s"
    build-fuzz/fuzz/$t "$corpus" -max_total_time="$seconds" "${fuzz_flags[@]}" \
      -artifact_prefix=fuzz-findings/"$t"- 2>&1 | grep -E "$summary" || true
    found "$t"
  done
  exit $status
fi

build_targets build-fuzz-campaign ""
build_targets build-fuzz "address,undefined"
for t in $targets; do
  corpus=build-fuzz-campaign/corpus/$t
  seed_corpus "$t" "$corpus"
  echo "== $t for ${seconds}s (log: fuzz-findings/campaign-$t.log)"
  # Small inputs: a campaign is about many inputs, and a long one grows its
  # inputs to the limit it is given.
  build-fuzz-campaign/fuzz/$t "$corpus" -max_total_time="$seconds" "${fuzz_flags[@]}" -max_len=4096 \
    -artifact_prefix=fuzz-findings/"$t"- >fuzz-findings/campaign-"$t".log 2>&1 &
done
wait || true
for t in $targets; do
  echo "== $t: $(grep -E 'stat::number_of_executed_units' fuzz-findings/campaign-$t.log) inputs," \
       "$(grep -Eo 'exec/s: [0-9]+' fuzz-findings/campaign-$t.log | tail -1)"
  grep -E "$summary" fuzz-findings/campaign-"$t".log | grep -v -E 'DONE|number_of' || true
  # Every input the campaign kept, once more under the sanitizers.
  echo "== $t: the campaign's corpus under the sanitizers"
  build-fuzz/fuzz/$t build-fuzz-campaign/corpus/"$t" -runs=0 "${fuzz_flags[@]}" \
    -artifact_prefix=fuzz-findings/"$t"- 2>&1 | grep -E "$summary" || true
  # The smallest set of inputs that covers as much, kept in the repository.
  rm -rf build-fuzz/minimised/"$t"; mkdir -p build-fuzz/minimised/"$t"
  build-fuzz/fuzz/$t -merge=1 build-fuzz/minimised/"$t" build-fuzz-campaign/corpus/"$t" \
    "${fuzz_flags[@]}" >/dev/null 2>&1 || true
  # An input slower than a second would take a CI run's minute, or time out
  # under the sanitizers: it is a finding, not a seed.
  for f in build-fuzz/minimised/"$t"/*; do
    [ -e "$f" ] || continue
    if ! timeout 2 build-fuzz-campaign/fuzz/$t -runs=1 "$f" >/dev/null 2>&1; then
      mv "$f" fuzz-findings/"$t"-slow-seed-"$(basename "$f")"
    fi
  done
  found "$t"
  if [ -n "$(ls build-fuzz/minimised/$t)" ]; then
    rm -rf fuzz/corpus/"$t"; mkdir -p fuzz/corpus/"$t"
    cp build-fuzz/minimised/"$t"/* fuzz/corpus/"$t"/
    echo "== $t: corpus minimised to $(ls fuzz/corpus/$t | wc -l) inputs"
  fi
done
exit $status
