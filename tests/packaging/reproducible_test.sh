#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A second release of the same sources, from the first one's source package
# unpacked in another directory (a long path with blanks and letters
# outside ASCII, which Debian's own map of the build path leaves out), a
# year later by the clock, in another time zone, locale and umask (and
# under another host name where the test may set one), with the package's
# tests left out (nocheck) and the release's checks run there, gives byte
# for byte the same .deb, source package and zips (so the same huecoat.exe
# and HUECOAT.COM) as the first in DIR; no build path is in any of them.
#   reproducible_test.sh DIR
set -uo pipefail
dir=$1
first=$dir/dist
[ -f "$first/SHA256SUMS" ] || { echo "FAIL: no first release in $first"; exit 1; }
command -v faketime >/dev/null || { echo "SKIP: no faketime"; exit 77; }
native=$(dpkg --print-architecture)
second="$dir/second/a dïrectory wíth blanks/$(printf 'deeper%.0s' {1..20})/than the first"
rm -rf "$dir/second"
mkdir -p "$second"
dpkg-source -x "$first"/huecoat_*.dsc "$second/src" >/dev/null ||
  { echo "FAIL: the first release's source package does not unpack"; exit 1; }
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

rename_host=()
if unshare --uts true 2>/dev/null; then
  rename_host=(unshare --uts sh -c 'hostname another-builder && exec "$@"' sh)
fi
(
  cd "$second/src" || exit 1
  umask 077
  TZ=Pacific/Kiritimati LANG=fr_FR.UTF-8 LC_ALL= DEB_BUILD_OPTIONS=nocheck \
    timeout 900 "${rename_host[@]}" faketime -f '+400d' ./scripts/release --architectures "$native" \
    --dist "$second/dist" --work "$second/work" </dev/null >"$dir/second/release.log" 2>&1
) || { echo "FAIL: the second scripts/release failed:"; tail -n 20 "$dir/second/release.log"; exit 1; }
grep -q 'tests passed' "$second/work/dpkg-buildpackage-a$native.log" &&
  fail "DEB_BUILD_OPTIONS=nocheck did not leave the package's tests out"

# The build records (.buildinfo, and the .changes that lists it) name the
# build's date and environment: all else must be the same.
compare=$(grep -v -e '\.buildinfo$' -e '\.changes$' "$second/dist/SHA256SUMS")
while read -r sum name; do
  grep -qx "$sum  $name" "$first/SHA256SUMS" && continue
  fail "$name differs between the two builds"
  case $name in
    *.ZIP)
      mkdir -p "$dir/second/unzip/1" "$dir/second/unzip/2"
      unzip -qo "$first/$name" -d "$dir/second/unzip/1"
      unzip -qo "$second/dist/$name" -d "$dir/second/unzip/2"
      diff -r "$dir/second/unzip/1" "$dir/second/unzip/2" | head -n 5
      zipinfo -v "$first/$name" >"$dir/second/zipinfo1"
      zipinfo -v "$second/dist/$name" >"$dir/second/zipinfo2"
      diff "$dir/second/zipinfo1" "$dir/second/zipinfo2" | head -n 10
      ;;
    *.deb) diff <(dpkg-deb -c "$first/$name") <(dpkg-deb -c "$second/dist/$name") | head -n 10 ;;
  esac
done <<<"$compare"
[ "$(wc -l <<<"$compare")" -ge 5 ] || fail "the second release made only: $compare"

# No build path in the package's files or the programs.
look=$dir/second/contents
mkdir -p "$look"
dpkg-deb -x "$second/dist/huecoat_"*"_$native.deb" "$look/deb"
for zip in "$second/dist/"*.ZIP; do
  unzip -qo "$zip" -d "$look/$(basename "$zip")"
done
found=$(grep -rlaF -e "$dir" "$look")
[ -z "$found" ] || fail "a build path is in: $found"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "reproducible: the second build gave the same artefacts"
