#!/usr/bin/env bash
# `cpack -G DEB` makes a package that installs on this machine, whose
# program then answers from the PATH, and that removes without a trace.
# It needs root (CI runs as root) and skips (77) otherwise, and it leaves a
# huecoat that the machine already has alone.
#   debian_package_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1
version=$2
skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg dpkg-deb cpack; do
  command -v "$tool" >/dev/null || skip "no $tool"
done

# One run of this test at a time on the machine, whichever build runs it.
lock_dir=/run/lock
[ -d "$lock_dir" ] || lock_dir=/var/tmp
exec 9>"$lock_dir/huecoat-package-test.lock"
flock -w 200 9 || skip "another run of this test holds the machine's package lock"

# dpkg, waiting while something else (apt, say) holds dpkg's own lock.
dpkg_waiting() {
  local tries=0
  while true; do
    timeout 60 dpkg "$@" >"$work/dpkg.log" 2>&1 && return 0
    grep -q 'lock' "$work/dpkg.log" && [ "$tries" -lt 45 ] || return 1
    tries=$((tries + 1))
    sleep 2
  done
}

# A package that an earlier run of this test could not remove (it was
# killed) is removed first; any other huecoat is the machine owner's.
marker=/var/tmp/huecoat-package-test.installed
installed() { dpkg-query -W -f='${Status}' huecoat 2>/dev/null | grep -q ' installed$'; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -e "$marker" ] && installed; then
  dpkg_waiting --purge huecoat || { cat "$work/dpkg.log"; echo "FAIL: cannot remove the package left by an earlier run"; exit 1; }
fi
rm -f "$marker"
installed && skip "a huecoat package is installed already"
for path in /usr/bin/huecoat /usr/share/man/man1/huecoat.1 /usr/share/doc/huecoat; do
  [ -e "$path" ] && skip "$path exists already"
done

cleanup() {
  if [ -e "$marker" ]; then
    dpkg_waiting --purge huecoat && rm -f "$marker"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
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

if ! timeout 100 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack -G DEB failed"
  finish
fi
deb=$(ls "$work"/huecoat_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { fail "cpack made no huecoat_*.deb"; finish; }
echo "package: $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{ print $1, $NF }'
[ "$(dpkg-deb -f "$deb" Package)" = huecoat ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package does not depend on libc6"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort | tr '\n' ' ')
[ "$files" = "./usr/bin/huecoat ./usr/share/doc/huecoat/README.md ./usr/share/man/man1/huecoat.1 " ] ||
  fail "unexpected files in the package: $files"

touch "$marker"
if ! dpkg_waiting -i "$deb"; then
  cat "$work/dpkg.log"
  fail "dpkg -i failed"
  finish
fi
installed || fail "dpkg does not list huecoat as installed"
[ "$(command -v huecoat)" = /usr/bin/huecoat ] || fail "huecoat is not /usr/bin/huecoat on the PATH"
[ "$(cd "$work" && timeout 20 huecoat --version 2>&1)" = "huecoat $version" ] ||
  fail "the installed huecoat does not answer --version with $version"
[ -f /usr/share/man/man1/huecoat.1 ] || fail "no /usr/share/man/man1/huecoat.1"

dpkg_waiting -r huecoat || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
dpkg_waiting --purge huecoat || { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
installed && fail "huecoat is still installed after dpkg -r"
dpkg-query -W huecoat >/dev/null 2>&1 && fail "dpkg still knows huecoat after --purge"
for path in /usr/bin/huecoat /usr/share/man/man1/huecoat.1 /usr/share/doc/huecoat; do
  [ -e "$path" ] && fail "$path is left after removal"
done
rm -f "$marker"
finish
