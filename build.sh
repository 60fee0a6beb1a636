#!/usr/bin/env bash
# Kadrio set-up on Debian 12: installs what is missing, builds, then runs or tests.
#   ./build.sh run    build and start the application
#   ./build.sh test   build and run the whole test suite (plain build, then the sanitizer build)
#   ./build.sh bench  build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl1-mesa-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libdeflate-dev libgif-dev libtiff-dev libopenjp2-7-dev
  libgraphicsmagick1-dev fonts-urw-base35
  libheif-dev libde265-dev libwebp-dev libheif-examples webp
  libgtest-dev libbenchmark-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-dnn-dev libtbb-dev
  poppler-utils
  python3
  desktop-file-utils appstream dpkg-dev file
  help2man man-db
  xvfb xdotool imagemagick fontconfig fonts-dejavu-core
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

case "${1:-}" in
  run)
    install_packages
    build build
    exec ./build/bin/kadrio
    ;;
  test)
    install_packages
    build build
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
    build build-asan -DKADRIO_SANITIZE=ON -DKADRIO_BUILD_BENCH=OFF
    # Leaks fail the suite; tests/lsan.supp names the few that libraries not ours keep.
    suppressions="$PWD/tests/lsan.supp"
    (cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
       LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" \
       UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$(nproc)")
    ;;
  bench)
    install_packages
    build build
    ./build/bench/kadrio_benchmarks "${@:2}"
    ;;
  *)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
