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
gzip -dc "$prefix/share/man/man1/huecoat.1.gz" 2>/dev/null | cmp -s - "$source_dir/docs/huecoat.1" ||
  fail "share/man/man1/huecoat.1.gz is not the manual page, gzipped"
for doc in README.md copyright changelog.gz docs/sample.png docs/time-by-size.png; do
  [ -f "$prefix/share/doc/huecoat/$doc" ] || fail "no share/doc/huecoat/$doc"
done
# Every picture the README shows is installed beside it.
for picture in $(grep -o '](docs/[^)]*)' "$source_dir/README.md" | sed 's/^](//; s/)$//'); do
  [ -f "$prefix/share/doc/huecoat/$picture" ] || fail "the README shows $picture, which is not installed"
done
[ "$("$prefix/bin/huecoat" --version 2>&1)" = "huecoat $version" ] ||
  fail "the installed program does not answer --version with $version"
if command -v man >/dev/null; then
  [ "$(man -M "$prefix/share/man" -w huecoat 2>&1)" = "$prefix/share/man/man1/huecoat.1.gz" ] ||
    fail "man does not find huecoat(1) under the prefix"
fi

# The way back: the uninstall target removes every file and the program's
# own folders, and nothing of what was there before.
listing=$(find "$prefix" -type f ! -name install.log | sed "s|^$prefix/||" | sort)
touch "$prefix/share/man/man1/other.1.gz"
timeout 60 cmake --build "$build" --target uninstall >"$prefix/uninstall.log" 2>&1 ||
  { cat "$prefix/uninstall.log"; fail "the uninstall target failed"; }
left=$(cd "$prefix" && find . ! -name install.log ! -name uninstall.log | sort | tr '\n' ' ')
[ "$left" = ". ./bin ./share ./share/doc ./share/man ./share/man/man1 ./share/man/man1/other.1.gz " ] ||
  fail "after the uninstall target: $left"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install: all checks passed"
echo "$listing"
