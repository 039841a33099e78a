#!/usr/bin/env bash
# The one test command: installs what is needed, builds everything and runs every test.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VQ_BUILD_DIR:-$top/build}

pdfium_dir=$(bash "$top/scripts/setup.sh" | tail -n 1)

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_PDFIUM_DIR="$pdfium_dir"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
