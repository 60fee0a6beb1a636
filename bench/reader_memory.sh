#!/usr/bin/env bash
# Peak memory and time of opening a picture: runs `kadrio-cli info` once per file under
# /usr/bin/time -v and prints its peak resident size beside the bound the readers keep to,
# 2.5 x the picture's 24-bit size + the file's size (the program itself, about 33 MB with Qt,
# is inside the figure; MB here are 2^20 bytes). A refusal has no bound: it allocates nothing.
#   bench/reader_memory.sh [BUILD]      BUILD defaults to build (Release or RelWithDebInfo)
# The 24-megapixel pictures (JPEG, the same JPEG turned by its EXIF orientation, PNG, TIFF, BMP,
# PPM, PCX, Dr. Halo CUT and Alias/Wavefront RLA), the 12-megapixel HEIC and WebP (made from a
# 12 MP PNG with heif-enc and cwebp, from the libheif-examples and webp packages) and
# the hand-made 20000 x 20000 PNG are generated into a temporary folder; the two small metafiles
# come from tests/data/regressions.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
build="${1:-$repo/build}"
cli="$build/bin/kadrio-cli"
[ -x "$cli" ] || { echo "build kadrio-cli first: $cli" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed: apt-get install time" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$here/make_memory_pictures.py" "$work"
"$cli" convert "$work/photo-24mp.png" "$work/photo-24mp.jpg" >/dev/null
# The same JPEG as a phone stores a portrait: an EXIF orientation of 6 (turn right) after its start.
python3 - "$work/photo-24mp.jpg" "$work/photo-24mp-turned.jpg" <<'PY'
import struct, sys
jpeg = open(sys.argv[1], "rb").read()
tiff = b"II*\0" + struct.pack("<IHHHIHHI", 8, 1, 0x0112, 3, 1, 6, 0, 0)
app1 = b"\xff\xe1" + struct.pack(">H", 2 + 6 + len(tiff)) + b"Exif\0\0" + tiff
open(sys.argv[2], "wb").write(jpeg[:2] + app1 + jpeg[2:])
PY
cp "$repo"/tests/data/regressions/wmf-*.wmf "$work/"
# Phone photos: HEIC as a phone's encoder quality gives, WebP at cwebp's default quality.
heif-enc -q 60 -o "$work/photo-12mp.heic" "$work/photo-12mp.png" >/dev/null
cwebp -quiet -q 75 "$work/photo-12mp.png" -o "$work/photo-12mp.webp"

printf '%-44s %-6s %8s %8s %8s %7s %7s  %s\n' file format "file MB" "peak MB" "bound MB" "wall s" "cpu s" result
for f in "$work"/photo-24mp{.jpg,-turned.jpg,.png,.tif,.bmp,.ppm,.pcx,.cut,.rla} "$work"/photo-12mp{.heic,.webp} \
         "$work"/black-20000x20000.png \
         "$work"/wmf-*.wmf; do
  log="$work/time.log"
  out=$( { /usr/bin/time -v "$cli" info "$f" 2>"$log" || true; } | tail -1)
  [ -n "$out" ] || out=$(grep -v '^\s' "$log" | grep -m1 -i 'cannot\|error' || echo '?')
  peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
  seconds=$(awk -F: '{ s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; printf "%.2f", s }' <<<"$elapsed")
  cpu=$(awk '/User time|System time/ { s += $NF } END { printf "%.2f", s }' "$log")
  file_bytes=$(stat -c %s "$f")
  # The bound counts the picture's final size: read it from the "WxH" kadrio-cli printed.
  size=
  [[ "$out" == *"Cannot read"* ]] || size=$(grep -o '[0-9]*x[0-9]*' <<<"${out##*:}" | head -1 || true)
  if [ -n "$size" ]; then
    bound=$(awk -v s="$size" -v fb="$file_bytes" 'BEGIN { split(s, a, "x"); printf "%.0f", (2.5 * a[1] * a[2] * 3 + fb) / 1048576 }')
  else
    bound=-
  fi
  printf '%-44s %-6s %8.1f %8.0f %8s %7s %7s  %s\n' "$(basename "$f")" "${f##*.}" \
    "$(awk -v b="$file_bytes" 'BEGIN { print b / 1048576 }')" "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')" \
    "$bound" "$seconds" "$cpu" "${out##*: }"
done
