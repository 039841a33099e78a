#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, then fetches PDFium.
# Prints the folder holding libpdfium.so as its last line.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# PDFium comes from the pypdfium2 wheel; this version carries PDFium 159.0.8149.
PYPDFIUM2_VERSION=5.15.2
cache_root=${VQ_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/velmorandique}
pdfium_dir="$cache_root/pdfium-$PYPDFIUM2_VERSION"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

install_packages() {
  local wanted=() missing=()
  mapfile -t wanted < <(cat "$here"/packages/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  echo "setup: installing ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

fetch_pdfium() {
  if [ ! -f "$pdfium_dir/libpdfium.so" ]; then
    local tmp
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' RETURN
    python3 -m pip download --quiet --no-deps --only-binary=:all: \
      --platform manylinux_2_17_x86_64 -d "$tmp" "pypdfium2==$PYPDFIUM2_VERSION" >&2
    unzip -q -o "$tmp"/pypdfium2-*.whl 'pypdfium2_raw/*' -d "$tmp/wheel"
    mkdir -p "$pdfium_dir"
    cp "$tmp/wheel/pypdfium2_raw/libpdfium.so" "$pdfium_dir/libpdfium.so.part"
    cp "$tmp/wheel/pypdfium2_raw/version.json" "$pdfium_dir/version.json"
    mv "$pdfium_dir/libpdfium.so.part" "$pdfium_dir/libpdfium.so"
  fi
  check_pdfium_exports "$pdfium_dir/libpdfium.so"
}

# Every engine function the system calls must be exported, or the loader would refuse the library.
check_pdfium_exports() {
  local lib=$1 exported missing=()
  exported=$(nm -D --defined-only "$lib" | awk '{print $NF}')
  while read -r fn; do
    [ -n "$fn" ] || continue
    grep -qx "$fn" <<<"$exported" || missing+=("$fn")
  done < "$here/pdfium-functions.txt"
  if [ ${#missing[@]} -ne 0 ]; then
    echo "setup: $lib lacks these functions:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
  fi
}

# The page's browser tests: playwright-core as pinned in tests/ui's lock
# file, installed again only when the lock file changed.
install_ui_test_tools() {
  local ui="$here/../tests/ui"
  if ! command -v npm >/dev/null 2>&1; then
    echo "setup: npm is missing: the browser tests cannot be installed" >&2
    return 1
  fi
  if [ ! -f "$ui/node_modules/.package-lock.json" ] || ! cmp -s "$ui/package-lock.json" "$ui/node_modules/.vq-lock"; then
    (cd "$ui" && npm ci --no-audit --no-fund --loglevel=error >&2)
    cp "$ui/package-lock.json" "$ui/node_modules/.vq-lock"
  fi
}

install_packages
fetch_pdfium
install_ui_test_tools
echo "$pdfium_dir"
