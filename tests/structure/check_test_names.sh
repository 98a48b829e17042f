#!/usr/bin/env bash
# The names of the registered tests: the same from run to run (no bytes of
# a parameter, no addresses) and short enough that each line ctest prints
# for a test fits a terminal of 120 columns.
#   check_test_names.sh BUILD_DIR
set -euo pipefail
# ctest pads every name to the longest one; its line is about 45
# characters more than that.
longest=72
status=0
# ctest lists them from a copy of the test files: a listing in the build
# directory itself would write over the log of the run it is part of.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
(cd "$1" && find . -name CTestTestfile.cmake -exec cp --parents {} "$copy" \;)
names=$(ctest --test-dir "$copy" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || {
  echo "no tests listed in $1"
  exit 1
}
while IFS= read -r name; do
  if [[ ! $name =~ ^[A-Za-z0-9_./+-]+$ ]]; then
    echo "not a plain name: $name"
    status=1
  elif [ ${#name} -gt $longest ]; then
    echo "longer than $longest characters (${#name}): $name"
    status=1
  fi
done <<<"$names"
exit $status
