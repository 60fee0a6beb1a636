#!/usr/bin/env bash
# Makes the README's pictures of the windows: runs the real kadrio on a private X server of a
# fixed size with a fixed font, style and Settings file, drives it as a user would with xdotool
# (load, drag from crown to chin, Ctrl+R, the result window's menu, a sheet of 4 x 6 in photo
# paper, the Templates and Settings windows), crops each shot to its window and writes small
# palette PNGs. Running it again gives the same pictures: nothing in them depends on the clock,
# the user's files or the folder the program runs from.
#   tools/screenshots.sh [--kadrio PROGRAM] [--out FOLDER]
# Defaults: build/bin/kadrio and docs/screenshots. Needs Xvfb, xdotool, ImageMagick, fontconfig
# and the DejaVu fonts; no display of its own.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
kadrio=$src/build/bin/kadrio
out=$src/docs/screenshots
while [ $# -gt 0 ]; do
  case $1 in
    --kadrio) kadrio=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--kadrio PROGRAM] [--out FOLDER]" >&2; exit 2 ;;
  esac
done
[ -x "$kadrio" ] || { echo "screenshots: no program at $kadrio (build it first)" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The Settings window shows the path of the Settings file, so the program runs from one fixed
# folder; a lock keeps two runs on this machine from sharing it.
work=/tmp/kadrio-screenshots
exec 9>"$work.lock"
flock 9
server=""
program=""
cleanup() {
  local id
  for id in $program $server; do
    kill "$id" 2>/dev/null || true
    wait "$id" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/bin" "$work/photos" "$work/home" "$work/fontcache" "$work/shots"
mkdir -m 700 "$work/runtime"
cp "$kadrio" "$work/bin/kadrio"
cp "$src/resources/kadrio.ini" "$work/bin/kadrio.ini"
# The shipped Settings file, with a template whose figures come from a government page.
sed -i 's/^Save_Country=.*/Save_Country=Germany/' "$work/bin/kadrio.ini"
cp "$src/docs/screenshots/portrait.jpg" "$work/photos/photo.jpg"
cp "$src/docs/screenshots/busy.jpg" "$work/photos/busy.jpg"

# Only the DejaVu fonts, whatever else the machine has.
cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$work/fontcache</cachedir>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>Sans Serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <alias><family>MS Sans Serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <!-- Any other family asked for falls back to the same face. -->
  <match target="pattern"><edit name="family" mode="append_last"><string>DejaVu Sans</string></edit></match>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
  </match>
</fontconfig>
EOF

# A private X server on a free display number it picks itself.
Xvfb -displayfd 8 -screen 0 1100x720x24 -dpi 96 -nolisten tcp -noreset 8>"$work/display" >/dev/null 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "screenshots: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

env_args=(
  DISPLAY=":$(head -n 1 "$work/display")" QT_QPA_PLATFORM=xcb HOME="$work/home"
  XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
  XDG_RUNTIME_DIR="$work/runtime" FONTCONFIG_FILE="$work/fonts.conf" LANG=C.UTF-8 LC_ALL=C.UTF-8
  QT_STYLE_OVERRIDE=Fusion QT_QPA_PLATFORMTHEME=generic QT_SCALE_FACTOR=1 QT_ENABLE_HIGHDPI_SCALING=0
  QT_FONT_DPI=96 QT_XCB_NO_XI2=1 QT_ACCESSIBILITY=0
)
run() { env -i PATH="$PATH" ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} "${env_args[@]}" "$@"; }
xdo() { run xdotool "$@"; }

# Waits (up to 60 s) until the command prints something; prints its first line.
wait_for() {
  local what=$1 result; shift
  for _ in $(seq 300); do
    result=$("$@" 2>/dev/null | head -n 1 || true)
    [ -n "$result" ] && { echo "$result"; return 0; }
    sleep 0.2
  done
  echo "screenshots: gave up waiting for $what" >&2
  return 1
}
visible_named() { xdo search --onlyvisible --name "$1"; }
# A visible window of the program other than those given.
other_window() {
  local id
  for id in $(xdo search --onlyvisible --name '.'); do
    case " $* " in *" $id "*) ;; *) echo "$id" ;; esac
  done
}
title_of() { xdo getwindowname "$1"; }
# Waits until the window's title is no longer the one given.
title_changes() { local t; t=$(title_of "$1"); [ "$t" != "$2" ] && echo "$t"; }
# Lets the program finish painting: two shots of the screen a moment apart must agree.
settle() {
  local a b
  for _ in $(seq 50); do
    sleep 0.3
    a=$(run import -window root rgb:- | md5sum)
    sleep 0.3
    b=$(run import -window root rgb:- | md5sum)
    [ "$a" = "$b" ] && return 0
  done
}
# shot NAME WINDOW: the window's area of the screen (with any menu open over it), as a
# palette PNG without time stamps.
shot() {
  local name=$1 id=$2 X Y WIDTH HEIGHT
  settle
  eval "$(xdo getwindowgeometry --shell "$id" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  run import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$work/shots/raw.png"
  convert "$work/shots/raw.png" -dither None -colors 128 -strip \
    -define png:compression-level=9 -define png:exclude-chunks=date,time "$out/$name.png"
  echo "screenshots: $name.png $(identify -format '%wx%h' "$out/$name.png")"
}
key() { xdo key --clearmodifiers "$@"; }

# --- the main window with the photo loaded (a relative name keeps any path out of the title)
(cd "$work/photos" && exec env -i PATH="$PATH" ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
   "${env_args[@]}" "$work/bin/kadrio" photo.jpg) >"$work/kadrio.log" 2>&1 &
program=$!
# The first window to show is the main window (its title is the marking's caption at once when
# a marking is laid as the photo loads).
main=$(wait_for "the main window" other_window)
# The photo named at start is loaded before the window first shows. It is 512 pixels square; a window of that size shows it at its own size at the top left.
xdo windowmove "$main" 20 20 windowsize "$main" 512 512
shot 1-loaded "$main"

# --- the marking: a drag from the crown (230, 16) to the chin (228, 180) of the photo
xdo mousemove --window "$main" 230 16 mousedown 1
for y in 50 100 150 180; do xdo mousemove --window "$main" 228 "$y"; sleep 0.05; done
xdo mouseup 1 mousemove 700 700
shot 2-marked "$main"

# --- Ctrl+R: the framed region in the result window
xdo windowfocus --sync "$main"
key ctrl+r
result=$(wait_for "the result window" other_window "$main")
xdo windowmove "$result" 560 20
shot 3-result "$result"

# --- the Photo check window, the last item of the result window's menu
xdo mousemove --window "$result" 6 6 click 3
sleep 0.5
key Up Return
check=$(wait_for "the Photo check window" visible_named '^Photo check$')
xdo windowmove "$check" 20 20 windowsize "$check" 1000 560
sleep 1
xdo mousemove 1090 710
shot 9-check "$check"
xdo windowclose "$check" 2>/dev/null || xdo windowmove "$check" 1200 0
xdo windowfocus --sync "$result"

# --- the result window's menu, then Tile images: a sheet of 4 x 6 in photo paper
# Opened near the window's top left corner, the menu lies within the window's area.
xdo mousemove --window "$result" 6 6 click 3
sleep 0.5
xdo mousemove 1090 710
shot 4-menu "$result"
photo_title=$(title_of "$result")
key Down Down Return
wait_for "the sheet" title_changes "$result" "$photo_title" >/dev/null
shot 5-sheet "$result"

# --- the Templates and Settings windows, opened from the main window's menu. The keyboard
# focus goes back to the main window before each shot, so no text cursor blinks in them.
open_from_menu() {  # open_from_menu DOWN_PRESSES TITLE
  local downs=() i
  for ((i = 0; i < $1; i++)); do downs+=(Down); done
  xdo mousemove --window "$main" 400 450 click 3
  sleep 0.5
  key "${downs[@]}" Return
  wait_for "the $2 window" visible_named "^$2\$"
}
xdo windowmove "$result" 1200 0
templates=$(open_from_menu 3 Templates)
xdo windowmove "$templates" 560 20 windowfocus "$main"
shot 6-templates "$templates"
xdo windowmove "$templates" 1200 0
settings=$(open_from_menu 5 'Settings')
xdo windowmove "$settings" 560 20 windowfocus "$main"
shot 7-settings "$settings"

# --- a busy photo: the program started again with it; the marking suggested on loading (or
# a drag from its crown to its chin at half size) shows over the picture's own detail.
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
(cd "$work/photos" && exec env -i PATH="$PATH" ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
   "${env_args[@]}" "$work/bin/kadrio" busy.jpg) >"$work/kadrio.log" 2>&1 &
program=$!
main=$(wait_for "the main window" other_window)
# 743 x 1155 shown at half size: the crown near (185, 43), the chin near (172, 203).
xdo windowmove "$main" 20 20 windowsize "$main" 372 578
wait_for "the suggested marking" title_changes "$main" "Kadrio - busy.jpg" >/dev/null || {
  xdo mousemove --window "$main" 185 43 mousedown 1
  for y in 80 120 160 203; do xdo mousemove --window "$main" 180 "$y"; sleep 0.05; done
  xdo mouseup 1 mousemove 700 700
}
xdo mousemove 1090 710
shot 8-busy "$main"

# --- the plain background: the portrait captured again for ICAO, whose document accepts an
# edited background (Germany's refuses it), then Ctrl+B.
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
sed -i 's/^Save_Country=.*/Save_Country=ICAO/' "$work/bin/kadrio.ini"
(cd "$work/photos" && exec env -i PATH="$PATH" ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} \
   "${env_args[@]}" "$work/bin/kadrio" photo.jpg) >"$work/kadrio.log" 2>&1 &
program=$!
main=$(wait_for "the main window" other_window)
xdo windowmove "$main" 20 20 windowsize "$main" 512 512
sleep 1
xdo mousemove --window "$main" 230 16 mousedown 1
for y in 50 100 150 180; do xdo mousemove --window "$main" 228 "$y"; sleep 0.05; done
xdo mouseup 1 mousemove 700 700
xdo windowfocus --sync "$main"
key ctrl+r
result=$(wait_for "the result window" other_window "$main")
xdo windowmove "$result" 560 20
xdo mousemove 1090 710
shot 10-before "$result"
xdo windowfocus --sync "$result"
key ctrl+b
shot 11-plain "$result"
