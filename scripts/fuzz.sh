#!/usr/bin/env bash
# Runs every fuzz target of a build folder (default build-asan) for a bounded
# time each, as many at once as there are processors. The targets share a
# budget of wall-clock time, MAILDECK_FUZZ_BUDGET seconds (90): about 30 s
# each, less when there are many. A crash, a leak or a broken check fails the
# script and shows the input that did it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-asan}")
budget=${MAILDECK_FUZZ_BUDGET:-90}
jobs=$(nproc)
shopt -s nullglob
sources=(fuzz/*_fuzz.cpp)
if [ ${#sources[@]} -eq 0 ]; then echo "no fuzz targets"; exit 0; fi
rounds=$(( (${#sources[@]} + jobs - 1) / jobs ))
seconds=$(( budget / rounds ))
[ "$seconds" -gt 30 ] && seconds=30
[ "$seconds" -lt 5 ] && seconds=5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fuzz NAME: one target in a folder of its own, its log kept there.
fuzz() {
  local name=$1 dir="$work/$1"
  mkdir -p "$dir/corpus"
  # Seeds, when a target has any, start the corpus; the repo copy is not written.
  if [ -d "fuzz/seeds/$name" ]; then cp -r "fuzz/seeds/$name/." "$dir/corpus/"; fi
  (cd "$dir" && "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 corpus </dev/null >"$dir/log" 2>&1)
}

failed=0
report() {
  local name=$1 status=$2 dir="$work/$1"
  if [ "$status" -eq 0 ]; then
    echo "fuzzed $name for ${seconds}s:" \
      "$(grep -oE "stat::number_of_executed_units: *[0-9]+" "$dir/log" | grep -oE "[0-9]+$") runs"
    return
  fi
  failed=1
  echo "FUZZ TARGET $name FAILED" >&2
  tail -n 60 "$dir/log" >&2
  local crash
  for crash in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
    echo "input that failed ($(basename "$crash")), as hex:" >&2
    od -An -tx1 "$crash" | head -n 20 >&2
  done
}

for source in "${sources[@]}"; do
  name=$(basename "$source" .cpp)
  [ -x "$build/$name" ] || { echo "fuzz target $build/$name was not built" >&2; exit 1; }
done
echo "fuzzing ${#sources[@]} targets, ${seconds}s each, $jobs at a time"
pids=() names=()
for source in "${sources[@]}"; do
  name=$(basename "$source" .cpp)
  fuzz "$name" &
  pids+=($!) names+=("$name")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    status=0
    wait "${pids[0]}" || status=$?
    report "${names[0]}" "$status"
    pids=("${pids[@]:1}") names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  report "${names[$i]}" "$status"
done
exit "$failed"
