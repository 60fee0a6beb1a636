#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks every installed file (the manual pages
# among them), validates the desktop entry and the AppStream file, checks the Settings location
# of an installed program, then builds the Debian package and checks its contents, its declared dependencies and that
# kadrio-cli runs from an unpacked copy.
#   tests/package_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

app=org.kadrio.Kadrio
files=(
  bin/kadrio bin/kadrio-cli
  share/kadrio/kadrio.ini
  share/applications/$app.desktop
  share/metainfo/$app.metainfo.xml
  share/icons/hicolor/scalable/apps/kadrio.svg
  share/man/man1/kadrio.1.gz share/man/man1/kadrio-cli.1.gz
  share/doc/kadrio/copyright share/doc/kadrio/LICENSE
)
for size in 16 24 32 48 64 128 256; do files+=("share/icons/hicolor/${size}x${size}/apps/kadrio.png"); done

# --- cmake --install into a temporary prefix
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in "${files[@]}"; do [ -f "$prefix/$f" ] || fail "cmake --install did not install $f"; done
[ -x "$prefix/bin/kadrio" ] && [ -x "$prefix/bin/kadrio-cli" ] || fail "programs are not executable"
cmp -s "$prefix/share/kadrio/kadrio.ini" "$src/resources/kadrio.ini" || fail "installed Settings file differs"
for page in kadrio kadrio-cli; do
  cmp -s "$prefix/share/man/man1/$page.1.gz" "$build/man/$page.1.gz" || fail "installed manual page $page.1.gz differs"
done
desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >/dev/null || fail "appstreamcli validate"
grep -qF '<project_license>Apache-2.0</project_license>' "$prefix/share/metainfo/$app.metainfo.xml" ||
  fail "the AppStream file names no project licence"
grep -qE '^License: Apache-2\.0$' "$prefix/share/doc/kadrio/copyright" || fail "the copyright file names no licence"

# An installed program in a folder nobody may write uses the user's copy of the shipped file.
chmod a-w "$prefix/bin"
export XDG_CONFIG_HOME=$work/config
help=$("$prefix/bin/kadrio-cli" --help)
grep -qF "In use now: $work/config/kadrio/kadrio.ini" <<<"$help" || fail "kadrio-cli --help names another file"
cmp -s "$work/config/kadrio/kadrio.ini" "$src/resources/kadrio.ini" || fail "the user's copy was not made"
# Read whole first: grep -q stops at the first match, and the list is longer than a pipe's first write.
templates=$("$prefix/bin/kadrio-cli" templates)
grep -q '^\* ICAO ' <<<"$templates" || fail "kadrio-cli templates does not list ICAO first"
echo "; kept" >>"$work/config/kadrio/kadrio.ini"
"$prefix/bin/kadrio-cli" templates >/dev/null
tail -n 1 "$work/config/kadrio/kadrio.ini" | grep -qF "; kept" || fail "the user's copy was replaced"

# --- the Debian package
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null) || fail "cpack"
deb=$(ls "$work"/deb/kadrio_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in "${files[@]}"; do grep -qE " \./usr/$f\$" <<<"$contents" || fail "the package lacks /usr/$f"; done
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6printsupport6 libqt6gui6 libjpeg62-turbo libpng16-16 libdeflate0 libtiff6 libgif7 libopenjp2-7 \
         libgraphicsmagick-q16-3; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done
# Every declared dependency is a Debian package of this system (the build needed them all).
for p in $(sed -e 's/([^)]*)//g' -e 's/,/ /g' <<<"$depends"); do
  dpkg-query -W "$p" >/dev/null 2>&1 || fail "dependency $p is not a known installed package"
done
dpkg-deb -x "$deb" "$work/unpacked"
# Read whole before it is searched: grep -q stops at the first match, and a longer help text
# would then meet a closed pipe, which pipefail counts as a failure.
packaged_help=$("$work/unpacked/usr/bin/kadrio-cli" --help)
grep -q "^Usage: kadrio-cli" <<<"$packaged_help" || fail "kadrio-cli --help from the package"
echo "package check passed: $(basename "$deb")"
