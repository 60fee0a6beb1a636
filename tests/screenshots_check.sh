#!/usr/bin/env bash
# Runs tools/screenshots.sh with the built program into a temporary folder (it starts its own
# X server) and checks that it made every picture committed under docs/screenshots, each at
# the committed pixel size and showing a real window (many colours, not a blank area).
# Fonts may differ between machines, so the pixels themselves are not compared.
#   tests/screenshots_check.sh KADRIO SOURCE_DIR
set -euo pipefail
kadrio=$1
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "screenshots check: $*" >&2; exit 1; }

"$src/tools/screenshots.sh" --kadrio "$kadrio" --out "$work" || fail "the script failed"
committed=$(cd "$src/docs/screenshots" && ls [0-9]*.png)
[ -n "$committed" ] || fail "no pictures are committed under docs/screenshots"
made=$(cd "$work" && ls)
[ "$made" = "$committed" ] || fail "made $(echo $made), committed $(echo $committed)"
for name in $committed; do
  want=$(identify -format '%wx%h' "$src/docs/screenshots/$name")
  got=$(identify -format '%wx%h' "$work/$name")
  [ "$got" = "$want" ] || fail "$name is $got, the committed picture is $want"
  colours=$(identify -format '%k' "$work/$name")
  [ "$colours" -ge 16 ] || fail "$name has only $colours colours"
done
echo "screenshots check passed: $(echo $committed)"
