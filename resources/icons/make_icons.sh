#!/usr/bin/env bash
# Renders the application icon kadrio.svg to the PNG sizes of the hicolor theme.
# Maintainer tool: the PNGs are committed, so building and installing do not need it.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null 2>&1 || { echo "rsvg-convert not found: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png --output "kadrio-$size.png.tmp" kadrio.svg
  mv "kadrio-$size.png.tmp" "kadrio-$size.png"
done
echo "icons written"
