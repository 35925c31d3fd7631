#!/usr/bin/env bash
# Makes sure the packages the build needs are on the machine. As root it installs
# the missing ones with apt-get; otherwise it says which to install.
set -euo pipefail

# cups (the print service) runs in the print queue tests, which start a cupsd of
# their own; libcups2-dev is how the program reaches print queues.
# clang and its runtime libraries (libclang-rt-dev, the one that goes with the
# default clang: libclang-rt-14-dev on Debian 12) build the sanitizer and
# fuzzing checks.
# cairo, Pango, pugixml and the DejaVu fonts make label sheets; poppler reads
# them back in the tests and the smoke test; glabels-data brings the template
# files of many more sheets; libzint-dev encodes the Intelligent Mail barcodes.
packages=(cmake ninja-build g++ pkg-config libncurses-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev libcsv-dev libcups2-dev cups tmux clang libclang-rt-dev
          libcairo2-dev libpango1.0-dev libpugixml-dev fonts-dejavu-core libpoppler-cpp-dev
          poppler-utils glabels-data libzint-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
