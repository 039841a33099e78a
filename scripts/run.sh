#!/usr/bin/env bash
# Starts the application: installs what is needed, builds the program when
# needed, then runs it from the build folder.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VQ_BUILD_DIR:-$top/build}

pdfium_dir=$(bash "$top/scripts/setup.sh" | tail -n 1)

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_PDFIUM_DIR="$pdfium_dir" >&2
fi
cmake --build "$build" --target velmorandique >&2
exec "$build/app/velmorandique" "$@"
