#!/usr/bin/env bash
# Runs every fuzz target of a build folder (default build-asan) for a bounded
# time each. The targets share a time budget: about 30 s each, less when there
# are many, so the whole run stays within MAILDECK_FUZZ_BUDGET seconds (120).
# A crash, a leak or a broken check stops the script with the input that did it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build-asan}")
budget=${MAILDECK_FUZZ_BUDGET:-120}
shopt -s nullglob
sources=(fuzz/*_fuzz.cpp)
if [ ${#sources[@]} -eq 0 ]; then echo "no fuzz targets"; exit 0; fi
seconds=$(( budget / ${#sources[@]} ))
[ "$seconds" -gt 30 ] && seconds=30
[ "$seconds" -lt 5 ] && seconds=5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for source in "${sources[@]}"; do
  name=$(basename "$source" .cpp)
  target="$build/$name"
  [ -x "$target" ] || { echo "fuzz target $target was not built" >&2; exit 1; }
  mkdir -p "$work/$name"
  # Seeds, when a target has any, start the corpus; the repo copy is not written.
  if [ -d "fuzz/seeds/$name" ]; then cp -r "fuzz/seeds/$name/." "$work/$name/"; fi
  echo "fuzzing $name for ${seconds}s"
  if ! (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=1 "$name" </dev/null >"$work/$name.log" 2>&1); then
    tail -n 60 "$work/$name.log" >&2
    for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      echo "input that failed ($crash), as hex:" >&2
      od -An -tx1 "$crash" | head -n 20 >&2
    done
    exit 1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$name.log" | sed "s/^/  /"
done
