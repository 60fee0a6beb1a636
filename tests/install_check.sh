#!/usr/bin/env bash
# Installs the build into a prefix the user can write (as `cmake --install` to /usr/local by
# root, or to ~/.local by a user) and checks that the installed programs find the shipped
# templates; then that a user's copy that cannot be made stops the command instead of running
# with no templates.
#   tests/install_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail() { echo "install check: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
cli=$prefix/bin/kadrio-cli
export XDG_CONFIG_HOME=$work/config

# A writable bin/ with no Settings file beside the program: the installed copy is taken there.
[ ! -e "$prefix/bin/kadrio.ini" ] || fail "cmake --install put a Settings file into bin/"
listing=$("$cli" templates) || fail "kadrio-cli templates failed in a writable prefix"
grep -q '^\* ICAO ' <<<"$listing" || fail "the shipped templates are not found: $listing"
grep -q '^  USA-DV ' <<<"$listing" || fail "USA-DV is not listed: $listing"
cmp -s "$prefix/bin/kadrio.ini" "$src/resources/kadrio.ini" || fail "bin/kadrio.ini is not the shipped copy"
[ ! -e "$work/config" ] || fail "a writable prefix made a user copy as well"
help=$("$cli" --help)
grep -qF "In use now: $prefix/bin/kadrio.ini" <<<"$help" || fail "--help names another file"

# A read-only bin/ whose user copy cannot be made: exit status 1 and the reason, never a run
# with no templates.
rm "$prefix/bin/kadrio.ini"
chmod a-w "$prefix/bin"
echo "a file, not a folder" >"$work/config"
set +e
out=$("$cli" templates 2>&1); status=$?
set -e
[ "$status" = 1 ] || fail "XDG_CONFIG_HOME a file: exit status $status, output: $out"
grep -q "could not be made" <<<"$out" || fail "XDG_CONFIG_HOME a file: no reason given: $out"
rm "$work/config"
chmod u+w "$prefix/share/kadrio"
rm "$prefix/share/kadrio/kadrio.ini"
set +e
out=$("$cli" photo "$src/tests/data/testorig.jpg" --crown 10,10 --chin 60 "$work/out.jpg" 2>&1); status=$?
set -e
[ "$status" = 1 ] || fail "no installed copy: exit status $status, output: $out"
grep -q "installed copy is missing" <<<"$out" || fail "no installed copy: no reason given: $out"
[ ! -e "$work/out.jpg" ] || fail "no installed copy: a photo was written with no templates"
echo "install check passed"
