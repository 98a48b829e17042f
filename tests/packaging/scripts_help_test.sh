#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every script in scripts/ answers -h and --help with its usage line, once
# and first, and what it does, on standard output, with status 0, doing
# nothing else; a script given a wrong argument says its usage on standard
# error with status 64.
#   scripts_help_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
scripts=$(find "$source_dir/scripts" -maxdepth 1 -type f -perm -u+x -printf '%f\n' | sort)
[ "$(wc -w <<<"$scripts")" -ge 6 ] || fail "only these scripts found: $scripts"
for name in $scripts; do
  for option in --help -h; do
    (cd "$work" && timeout 20 "$source_dir/scripts/$name" "$option" </dev/null >"$work/out" 2>"$work/err")
    status=$?
    [ "$status" -eq 0 ] || fail "$name $option: status $status"
    [ ! -s "$work/err" ] || fail "$name $option wrote on standard error: $(head -c 200 "$work/err")"
    usages=$(grep -c '^usage: ' "$work/out")
    [ "$usages" -eq 1 ] || fail "$name $option: $usages usage lines"
    head -n 1 "$work/out" | grep -q "^usage: scripts/$name\( \|$\)" ||
      fail "$name $option: the first line is not its usage: $(head -n 1 "$work/out")"
    [ "$(wc -l <"$work/out")" -ge 2 ] || fail "$name $option says nothing of what it does"
  done
done
for words in "release --bogus" "release --dist" "check-release" "check-release one two"; do
  read -r -a command <<<"$words"
  timeout 20 "$source_dir/scripts/${command[0]}" "${command[@]:1}" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 64 ] || fail "$words: status $status, not 64"
  grep -qx "usage: scripts/${command[0]} .*" "$work/err" || fail "$words: no usage on standard error"
  [ ! -s "$work/out" ] || fail "$words wrote on standard output"
done
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "scripts: each answers --help with its usage once, and a wrong argument with status 64"
