#!/usr/bin/env bash
# `cmake --install` puts the program, its manual page, its documents and
# the sample bulletins in the usual places under the prefix, and they work
# from there; the uninstall target takes them, and the folders the install
# made, away again.
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail
build=$1
source_dir=$2
version=$3
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
prefix=$logs/prefix
mkdir "$prefix"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

timeout 60 cmake --install "$build" --prefix "$prefix" >"$logs/install.log" 2>&1 ||
  { cat "$logs/install.log"; fail "cmake --install failed"; }
[ -x "$prefix/bin/huecoat" ] || fail "no bin/huecoat under the prefix"
gzip -dc "$prefix/share/man/man1/huecoat.1.gz" 2>/dev/null | cmp -s - "$source_dir/docs/huecoat.1" ||
  fail "share/man/man1/huecoat.1.gz is not the manual page, gzipped"
for doc in README.md copyright changelog.gz docs/sample.png docs/time-by-size.png; do
  [ -f "$prefix/share/doc/huecoat/$doc" ] || fail "no share/doc/huecoat/$doc"
done
for sample in NEWS.TXT BULLETIN.TXT; do
  cmp -s "$prefix/share/doc/huecoat/examples/$sample" "$source_dir/samples/$sample" ||
    fail "share/doc/huecoat/examples/$sample is not the plain sample"
done
# Every picture the README shows is installed beside it.
for picture in $(grep -o '](docs/[^)]*)' "$source_dir/README.md" | sed 's/^](//; s/)$//'); do
  [ -f "$prefix/share/doc/huecoat/$picture" ] || fail "the README shows $picture, which is not installed"
done
[ "$("$prefix/bin/huecoat" --version 2>&1 | head -n1)" = "huecoat $version" ] ||
  fail "the installed program does not answer --version with $version"
if command -v man >/dev/null; then
  [ "$(man -M "$prefix/share/man" -w huecoat 2>&1)" = "$prefix/share/man/man1/huecoat.1.gz" ] ||
    fail "man does not find huecoat(1) under the prefix"
fi

# The way back: the uninstall target removes every file, and every folder
# that an install made once it is empty, and nothing of what was there
# before or was put there since.
listing=$(find "$prefix" -type f | sed "s|^$prefix/||" | sort)
touch "$prefix/share/man/man1/other.1.gz"
uninstall() {
  timeout 60 cmake --build "$build" --target uninstall >"$logs/uninstall.log" 2>&1 ||
    { cat "$logs/uninstall.log"; fail "the uninstall target failed"; }
}
uninstall
left=$(cd "$prefix" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./share ./share/man ./share/man/man1 ./share/man/man1/other.1.gz " ] ||
  fail "after the uninstall target: $left"

# A user's prefix (~/.local) that holds a bin/ of its own, installed into
# twice: the uninstall leaves exactly what was there before.
home=$logs/home
mkdir -p "$home/.local/bin"
echo mine >"$home/.local/bin/mine"
for round in 1 2; do
  timeout 60 cmake --install "$build" --prefix "$home/.local" >"$logs/install.log" 2>&1 ||
    { cat "$logs/install.log"; fail "cmake --install into ~/.local failed (round $round)"; }
done
[ -x "$home/.local/bin/huecoat" ] || fail "no bin/huecoat under ~/.local"
uninstall
left=$(cd "$home" && find . | sort | tr '\n' ' ')
[ "$left" = ". ./.local ./.local/bin ./.local/bin/mine " ] ||
  fail "after installing twice into ~/.local and the uninstall target: $left"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install: all checks passed"
echo "$listing"
