#!/usr/bin/env bash
# Builds everything and runs every test: the unit tests and the tmux smoke
# tests, then the unit tests again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan, clang; the batch smoke test runs the
# sanitized program there too), then each fuzz target for a bounded time
# (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"

# -O1 with line tables only: the checks and readable stack traces, at half the
# compile time of a full debug build.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Sanitized -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
  -DCMAKE_CXX_COMPILER=clang++ -DMAILDECK_SANITIZE=ON -DMAILDECK_FUZZ=ON >/dev/null
cmake --build build-asan --target maildeck maildeck_test fuzzers
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE tty
bash scripts/fuzz.sh build-asan
