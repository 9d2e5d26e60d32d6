#!/usr/bin/env bash
# Runs each fuzz target for a bounded time: fuzz/run.sh [SECONDS per target, default 60].
# The seeds in fuzz/corpus/NAME stay as they are; what the fuzzer finds goes to
# build-fuzz/corpus/NAME, and any crashing input to build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
mkdir -p build-fuzz/crashes
status=0
for name in records script services; do
  mkdir -p "build-fuzz/corpus/$name"
  echo "fuzz: $name for ${seconds}s"
  if ! "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$name-" \
      "build-fuzz/corpus/$name" "fuzz/corpus/$name" 2> "build-fuzz/fuzz-$name.log"; then
    status=1
    tail -40 "build-fuzz/fuzz-$name.log"
    echo "fuzz: $name found a fault; the input is in build-fuzz/crashes/"
  fi
  grep -E '^stat::number_of_executed_units' "build-fuzz/fuzz-$name.log" | sed "s/^/fuzz: $name: /" || true
done
exit $status
