#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package that scripts/release made (and lintian passed) holds
# exactly the program, its manual page and its documents, and installs,
# runs and removes without a trace. The machine's own package database is
# never touched: the package is looked at with dpkg-deb and installed into
# a throw-away root with its own dpkg database, and the program is run
# there by its path.
#   debian_package_test.sh RELEASE_DIR VERSION
set -uo pipefail
release=$1
version=$2
skip() {
  echo "SKIP: $*"
  exit 77
}
for tool in dpkg dpkg-deb; do
  command -v "$tool" >/dev/null || skip "no $tool"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
  echo "debian package: all checks passed"
  exit 0
}
deb=$release/dist/huecoat_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { fail "scripts/release made no $deb"; finish; }
echo "package: $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{ print $1, $NF }'

# What the control file says.
[ "$(dpkg-deb -f "$deb" Package)" = huecoat ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
[[ $(dpkg-deb -f "$deb" Depends) =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] ||
  fail "the package depends on $(dpkg-deb -f "$deb" Depends), not the C library alone"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "section is not utils"

# Exactly these files, the manual page and the changelog gzipped.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort | tr '\n' ' ')
expected="./usr/bin/huecoat ./usr/share/doc/huecoat/README.md.gz ./usr/share/doc/huecoat/changelog.gz"
expected+=" ./usr/share/doc/huecoat/copyright ./usr/share/doc/huecoat/docs/sample.png"
expected+=" ./usr/share/doc/huecoat/docs/time-by-size.png ./usr/share/doc/huecoat/examples/BULLETIN.TXT"
expected+=" ./usr/share/doc/huecoat/examples/NEWS.TXT"
expected+=" ./usr/share/lintian/overrides/huecoat ./usr/share/man/man1/huecoat.1.gz "
[ "$files" = "$expected" ] || fail "unexpected files in the package: $files"

# Install into a throw-away root, with a dpkg database of its own. The
# root has no libc6 package, so dependencies are not checked there.
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
# dpkg looks for ldconfig and start-stop-daemon on the PATH, which for a
# user other than root holds no sbin directory.
private_dpkg() {
  PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin timeout 60 dpkg --root="$root" --admindir="$admin" --force-not-root --force-depends \
    --force-script-chrootless --log=/dev/null "$@" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log"; return 1; }
}
if ! private_dpkg -i "$deb"; then
  fail "dpkg -i into the throw-away root failed"
  finish
fi
status=$(dpkg-query --admindir="$admin" -W -f='${Status}' huecoat 2>/dev/null)
[ "$status" = "install ok installed" ] || fail "the throw-away root lists huecoat as: $status"
program=$root/usr/bin/huecoat
[ -x "$program" ] || fail "no usr/bin/huecoat in the root"
[ "$(cd "$work" && timeout 20 "$program" --version 2>&1 | head -n1)" = "huecoat $version" ] ||
  fail "the installed huecoat does not answer --version with $version"
# The installed program colours a file.
mkdir "$work/run"
printf 'Hello\r\n' >"$work/run/NEWS.TXT"
(cd "$work/run" && timeout 20 setsid -w "$program" NEWS.TXT 31 </dev/null >/dev/null 2>&1) ||
  fail "the installed huecoat failed on a bulletin"
[ "$(cat "$work/run/NEWS.TXT")" = $'\033[1;31mHello\033[0m\r' ] ||
  fail "the installed huecoat did not colour the bulletin"
page=$root/usr/share/man/man1/huecoat.1.gz
if command -v man >/dev/null && [ -f "$page" ]; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about the installed page: $warnings"
fi

private_dpkg --purge huecoat || fail "dpkg --purge in the throw-away root failed"
dpkg-query --admindir="$admin" -W huecoat >/dev/null 2>&1 && fail "the root's dpkg still knows huecoat"
left=$(cd "$root" && find . ! -type d ! -path './var/lib/dpkg/*' | sort)
[ -z "$left" ] || fail "left in the root after the purge: $left"
finish
