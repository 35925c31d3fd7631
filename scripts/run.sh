#!/usr/bin/env bash
# Builds the program and starts it in userdata/, a folder git ignores: the
# program keeps its label files (DECK.PPU and friends) in its current folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target maildeck
mkdir -p userdata
cd userdata
exec ../build/maildeck
