#!/usr/bin/env bash
# Runs a command and reports the memory it holds at its end: private memory
# (the Private_* lines of /proc/PID/smaps_rollup, what the machine spends on
# the process alone) beside resident memory (which counts shared library
# pages too), and the peak of resident memory. A small library preloaded into the command reads its own
# smaps_rollup as the process exits.
#   bash scripts/private_memory.sh ./build/maildeck export -o /tmp/x.csv
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/at_exit.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
__attribute__((destructor)) static void report(void) {
  const char* to = getenv("PRIVATE_MEMORY_REPORT");
  FILE* in = fopen("/proc/self/smaps_rollup", "r");
  FILE* out = to ? fopen(to, "w") : NULL;
  if (!in || !out) return;
  char line[256];
  while (fgets(line, sizeof line, in)) {
    if (strncmp(line, "Rss:", 4) == 0 || strncmp(line, "Private_", 8) == 0) fputs(line, out);
  }
  fclose(in);
  in = fopen("/proc/self/status", "r");
  while (in && fgets(line, sizeof line, in)) {
    if (strncmp(line, "VmHWM:", 6) == 0) fputs(line, out);
  }
  if (in) fclose(in);
  fclose(out);
}
C
cc -shared -fPIC -O1 -o "$work/at_exit.so" "$work/at_exit.c"
status=0
PRIVATE_MEMORY_REPORT="$work/report" LD_PRELOAD="$work/at_exit.so" "$@" || status=$?
awk '/^Rss:/ { rss = $2 } /^Private_/ { private += $2 } /^VmHWM:/ { peak = $2 }
     END { printf "private %.1f MB, resident %.1f MB (at its peak %.1f MB)\n",
                  private / 1024, rss / 1024, peak / 1024 }' \
    "$work/report" >&2
exit "$status"
