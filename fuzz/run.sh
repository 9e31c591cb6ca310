#!/usr/bin/env bash
# Runs every fuzz target (or those named in FUZZ_TARGETS) for a bounded time, a few at a time,
# growing the corpus in build/fuzz/fuzz/corpus/.
# Usage: fuzz/run.sh [seconds per target (default 60)] [runs cap]
# A crash leaves its input as build/fuzz/fuzz/crash-<target>-* and fails the run.
set -euo pipefail
seconds=${1:-60}
runs=${2:--1}
parallel=${FUZZ_PARALLEL:-3}
out=build/fuzz/fuzz
status=0
run() {
  local name=$1
  "$out/fuzz_$name" -max_total_time="$seconds" -runs="$runs" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$out/crash-$name-" \
    "$out/corpus/$name" "$out/seeds/$name" >"$out/$name.log" 2>&1
}
pids=()
names=()
for bin in "$out"/fuzz_*; do
  name=${bin##*/fuzz_}
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  run "$name" &
  pids+=($!)
  names+=("$name")
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || { echo "fuzz: $(basename "${names[0]}") FAILED"; status=1; }
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "fuzz: ${names[$i]} FAILED"; status=1; }
done
for log in "$out"/*.log; do
  name=$(basename "$log" .log)
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  corpus=$(find "$out/corpus/$name" -type f | wc -l)
  echo "fuzz: $name: $execs executions, corpus $corpus files"
done
exit $status
