#!/usr/bin/env bash
# `cmake --install` puts the program and its manual page in the usual places
# under the prefix, and both work from there.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail
build=$1
source_dir=$2
version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

timeout 60 cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log"; fail "cmake --install failed"; }
[ -x "$prefix/bin/huecoat" ] || fail "no bin/huecoat under the prefix"
cmp -s "$prefix/share/man/man1/huecoat.1" "$source_dir/doc/huecoat.1" ||
  fail "share/man/man1/huecoat.1 is not the manual page"
[ -f "$prefix/share/doc/huecoat/README.md" ] || fail "no share/doc/huecoat/README.md"
[ "$("$prefix/bin/huecoat" --version 2>&1)" = "huecoat $version" ] ||
  fail "the installed program does not answer --version with $version"
if command -v man >/dev/null; then
  [ "$(man -M "$prefix/share/man" -w huecoat 2>&1)" = "$prefix/share/man/man1/huecoat.1" ] ||
    fail "man does not find huecoat(1) under the prefix"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install: all checks passed"
find "$prefix" -type f ! -name install.log | sed "s|^$prefix/||" | sort
