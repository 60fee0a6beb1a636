#!/usr/bin/env bash
# Renders each manual page the build made with man -l and fails on any warning from the
# formatter, a missing section, or a path of the build folder written into the page.
#   tests/manpage_check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
fail() { echo "manual page check: $*" >&2; exit 1; }
export MANWIDTH=80 MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8
for program in kadrio kadrio-cli; do
  for page in "$build/man/$program.1" "$build/man/$program.1.gz"; do
    [ -s "$page" ] || fail "$page was not made"
    err=$(mktemp)
    text=$(man --warnings -E UTF-8 -l "$page" 2>"$err") || fail "man -l $page failed: $(cat "$err")"
    if [ -s "$err" ]; then fail "man -l $page warned: $(cat "$err")"; fi
    rm -f "$err"
    for heading in NAME SYNOPSIS DESCRIPTION FILES EXAMPLES "SEE ALSO"; do
      grep -q "^$heading\$" <<<"$text" || fail "$page has no $heading section"
    done
    grep -qE "^ +$program +- " <<<"$text" || fail "$page does not name $program"
    grep -qE "^$program [0-9]" <<<"$text" || fail "$page does not give the version"
    grep -qF -- "--version" <<<"$text" || fail "$page does not list --version"
    if grep -qF "$build" <<<"$text"; then fail "$page holds a path of the build folder"; fi
  done
done
echo "manual pages render without warnings"
