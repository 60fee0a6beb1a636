#!/usr/bin/env bash
# Speed and peak memory of `kadrio-cli batch` on 200 generated 12-megapixel JPEG photos (4000 x
# 3000), each a public-domain portrait placed in a different scene (bench/make_batch_photos.cpp).
# Prints photos per second (by the clock, and by the processor time each photo took) and the peak resident size beside the bound the batch keeps to:
# jobs x 2.5 x the largest photo's 24-bit size, plus the program's fixed part (MB = 2^20 bytes).
#   bench/batch_bench.sh [BUILD] [JOBS] [COUNT] [SETTINGS]   defaults: build, 2, 200, a plain ID template
# SETTINGS "shipped" uses the shipped Settings file (resources/kadrio.ini, Straighten=1) with
# its UK template. CPUS=0,1 runs the batch on those processors alone (taskset).
# The photos are made into a temporary folder and removed afterwards.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
build="${1:-$repo/build}"
jobs="${2:-2}"
count="${3:-200}"
which="${4:-plain}"
cli="$build/bin/kadrio-cli"
maker="$(find "$build" -name make_batch_photos -type f -perm -u+x | head -n 1)"
[ -x "$cli" ] || { echo "build kadrio-cli first: $cli" >&2; exit 2; }
[ -n "$maker" ] || { echo "build make_batch_photos first (cmake --build $build --target make_batch_photos)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed: apt-get install time" >&2; exit 2; }
face="$repo/tests/data/faces/hopper.jpg"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "making $count photos of 4000 x 3000 in $work ..."
"$maker" "$face" "$work/photos" "$count"
cat > "$work/kadrio.ini" <<'INI'
[Data]
JPEG_Quality=90
Capture_Dpi=300
[ID]
FramWidth=35
FramHeight=45
Min=29
Max=34
Max_KB=240
INI
template=ID
settings="$work/kadrio.ini"
if [ "$which" = shipped ]; then
  settings="$repo/resources/kadrio.ini"
  template=UK
fi
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")

# The fixed part: the program with its face models, making one small photo.
/usr/bin/time -v -o "$work/fixed.txt" "$cli" batch "$face" --template "$template" --out "$work/fixed" \
  --settings "$settings" > /dev/null 2>&1 || true
fixed_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/fixed.txt")

/usr/bin/time -v -o "$work/time.txt" "${pin[@]}" "$cli" batch "$work/photos" --template "$template" --out "$work/out" \
  --settings "$settings" --jobs "$jobs" > "$work/summary.txt" 2> "$work/progress.txt" || true
grep -c "Straightened" "$work/out/report.csv" | sed 's/$/ photos straightened/' || true
cat "$work/summary.txt"
seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s }' "$work/time.txt")
cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/time.txt")
peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
written=$(ls "$work/out"/*.jpg 2>/dev/null | wc -l)
awk -v n="$count" -v s="$seconds" -v c="$cpu" -v w="$written" -v kb="$peak_kb" -v fixed="$fixed_kb" -v j="$jobs" 'BEGIN {
  photo = 4000 * 3000 * 3 / 1048576
  printf "%d photos (%d written) in %.1f s with --jobs %d: %.2f photos/s\n", n, w, s, j, n / s
  # On a shared machine the wall clock says little; the processor time each photo took says
  # what cores of its own would give.
  printf "processor time %.1f s, %.3f s a photo: %.1f photos/s on %d cores of its own\n", c, c / n, j * n / c, j
  printf "peak memory %.0f MB; bound %d x 2.5 x %.1f MB = %.0f MB plus the fixed part %.0f MB (one small photo) = %.0f MB\n",
         kb / 1024, j, photo, j * 2.5 * photo, fixed / 1024, j * 2.5 * photo + fixed / 1024
}'
