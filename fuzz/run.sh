#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, address and undefined
# sanitizers) in fuzz/build and runs each for a bounded time.
#   fuzz/run.sh SECONDS [TARGET...]   run the named targets (default: all), one after another
#   fuzz/run.sh build                 only build
# JOBS=2 runs two targets at a time; FUZZ_BUILD_JOBS sets the build's parallel jobs (2). Seed corpora come from tests/data,
# tests/data/regressions and ../shared/corpus when present; what a run finds
# is kept in fuzz/build/findings/TARGET/, its log in fuzz/build/logs/TARGET.log.
# Fuzzing is not part of the normal build: install clang first (apt-get install clang).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
build="$here/build"
shared="$repo/../shared/corpus"

command -v clang++ >/dev/null || { echo "clang++ is needed: apt-get install clang" >&2; exit 2; }

# target name -> extensions whose samples seed it
declare -A FAMILIES=(
  [fuzz_reader_jpeg]="jpg jpeg jpe jfif" [fuzz_reader_png]="png" [fuzz_reader_gif]="gif"
  [fuzz_reader_tiff]="tif tiff" [fuzz_reader_jpeg2000]="jp2 j2k jpc" [fuzz_reader_bmp]="bmp dib rle"
  [fuzz_reader_ico]="ico" [fuzz_reader_targa]="tga vst vda icb win" [fuzz_reader_sgi]="sgi rgb rgba bw"
  [fuzz_reader_photoshop]="psd pdd" [fuzz_reader_paintshoppro]="psp" [fuzz_reader_autodesk]="cel pic"
  [fuzz_reader_eps]="eps" [fuzz_reader_emf]="emf" [fuzz_reader_wmf]="wmf" [fuzz_reader_fax]="fax"
  [fuzz_reader_pcx]="pcx pcc scr" [fuzz_reader_pnm]="ppm pgm pbm" [fuzz_reader_cut]="cut"
  [fuzz_reader_rla]="rla rpf" [fuzz_reader_heif]="heic heif hif avif" [fuzz_reader_webp]="webp"
)
# The registry target takes its extension from the first byte, in this order
# (the same list as fuzz_registry.cpp).
REGISTRY_EXTENSIONS=(bmp dib rle ico wmf emf jpg jpeg jpe jfif png gif jp2 j2k jpc tif tiff fax tga vst vda icb
  win pcx pcc scr psd pdd psp sgi rgb rgba bw ppm pgm pbm cel pic pcd cut rla rpf eps heic heif hif avif webp txt "")
ALL_TARGETS=(fuzz_registry fuzz_inifile fuzz_jfif_patch fuzz_headfinder $(printf '%s\n' "${!FAMILIES[@]}" | sort))

build_targets() {
  mkdir -p "$build/logs"
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-2}" --target "$@" >"$build/logs/build.log" 2>&1 || { tail -30 "$build/logs/build.log"; exit 1; }
}

# Files of the given extensions (any letter case) from the seed folders.
seed_files() {
  local ext dir
  for ext in "$@"; do
    for dir in "$repo/tests/data" "$repo/tests/data/regressions" "$shared/$ext"; do
      [ -d "$dir" ] || continue
      find "$dir" -maxdepth 1 -type f -iname "*.$ext"
    done
  done
}

make_corpus() {  # make_corpus TARGET DIR
  local target=$1 dir=$2 f i
  mkdir -p "$dir"
  case "$target" in
    fuzz_registry)
      for i in "${!REGISTRY_EXTENSIONS[@]}"; do
        local ext=${REGISTRY_EXTENSIONS[$i]}
        [ -n "$ext" ] || continue
        while IFS= read -r f; do
          { printf "\\x$(printf %02x "$i")"; cat "$f"; } > "$dir/seed_${ext}_$(basename "$f")"
        done < <(seed_files "$ext")
      done
      ;;
    fuzz_inifile)
      printf 'UK\\x a note\\x [Data]\nSave_Country=UK\nJPEG_Quality=0x50\n[UK]\nFramWidth=35\nFramHeight=45\nAdditional=two\\nlines\n\x01\x02\x03\x04' > "$dir/seed_settings"
      printf 'USA\\x\\x \xef\xbb\xbf[uk]\r\nMin = 29 \r\n; comment\r\n[Data]\r\nNo_Frame=$1\r\n\xff\xfe\x00\x00\x00\x07' > "$dir/seed_crlf"
      ;;
    fuzz_headfinder)
      # width, height, format, mode, cancel, colour (then the mode's bytes), little-endian
      # as the fuzzer's data provider takes integers from the end of the input.
      printf '\x10\x00\x10\x00\x00\x00\x01\x00\x01\x00' > "$dir/seed_small"
      printf 'face lines \x01\x02\x03\x04\x05\x06\x07\x08\x09\x03\x03\x00\x00\x02\x00\x02' > "$dir/seed_face"
      head -c 600 /dev/zero | tr '\0' '\x80' > "$dir/seed_grey"
      ;;
    fuzz_jfif_patch)
      while IFS= read -r f; do cp "$f" "$dir/seed_$(basename "$f")"; done < <(seed_files jpg jpeg jfif)
      ;;
    *)
      # shellcheck disable=SC2086
      while IFS= read -r f; do cp "$f" "$dir/seed_$(basename "$f")"; done < <(seed_files ${FAMILIES[$target]})
      ;;
  esac
}

run_target() {  # run_target TARGET SECONDS
  local target=$1 seconds=$2
  local corpus="$build/corpus/$target" findings="$build/findings/$target/" log="$build/logs/$target.log"
  mkdir -p "$findings" "$build/logs"
  make_corpus "$target" "$corpus"
  echo "== $target for ${seconds}s"
  # A picture is at most 256 megapixels (1 GB as 32-bit pixels): an input that takes more than
  # 2 GB of memory, or more than 10 seconds, is a finding.
  # The Settings and patch targets write a file on every run: in memory when /dev/shm is there.
  local tmp=${TMPDIR:-/tmp}
  [ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm
  # Leaks inside Debian's codec libraries (never our code) are listed in lsan.supp.
  TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    LSAN_OPTIONS=suppressions="$here/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=2048 -max_len=262144 -artifact_prefix="$findings" -print_final_stats=1 >"$log" 2>&1 \
    && status=ok || status="FINDING (see $log)"
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  echo "$target: ${runs:-?} executions, $status"
}

case "${1:-}" in
  build) build_targets "${ALL_TARGETS[@]}"; exit 0 ;;
  ''|-h|--help) sed -n 2,9p "$0"; exit 2 ;;
esac
seconds=$1; shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${ALL_TARGETS[@]}")
build_targets "${targets[@]}"
jobs=${JOBS:-1}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$t" "$seconds" &
done
wait
