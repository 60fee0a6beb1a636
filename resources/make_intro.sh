#!/usr/bin/env bash
# Renders the intro picture intro.svg to intro.png at 450 x 241 pixels, and to intro@2x.png at
# 900 x 482 for screens scaled 150 % and more, where the main window shows it sharp.
# Maintainer tool: the PNG is committed, so building the program does not need it.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"

if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "rsvg-convert not found: install it with 'apt-get install librsvg2-bin'" >&2
  exit 1
fi

rsvg-convert --width 450 --height 241 --format png --output intro.png.tmp intro.svg
mv intro.png.tmp intro.png
rsvg-convert --width 900 --height 482 --format png --output intro@2x.png.tmp intro.svg
mv intro@2x.png.tmp intro@2x.png

# The main window lays the picture out at exactly this size.
size=$(od -An -tu1 -j16 -N8 intro.png | tr -s ' ' | sed 's/^ //')
read -r w0 w1 w2 w3 h0 h1 h2 h3 <<<"$size"
width=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 ))
height=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
if [ "$width" -ne 450 ] || [ "$height" -ne 241 ]; then
  echo "intro.png is ${width} x ${height}, expected 450 x 241" >&2
  exit 1
fi
echo "intro.png written (${width} x ${height}), and intro@2x.png"
