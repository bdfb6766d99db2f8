#!/usr/bin/env bash
# Sets up, builds and merges the two example machines in examples/.
# The result goes to out/ (the tool writes beside the machines it reads).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
mkdir -p out
cp examples/producer.blif examples/consumer.blif out/
(cd out && ../build/src/driver/fsmfuse producer consumer)
echo "merged machine: $PWD/out/producer_consumer.blif"
echo "parse log:      $PWD/out/producer_consumer.log"
