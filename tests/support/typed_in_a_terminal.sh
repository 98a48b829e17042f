#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Test programs run as a user types them in a terminal (a pseudo-terminal of
# script's, the controlling terminal of the shell that starts them): each
# passes, and the terminal shows only what the test program itself prints,
# none of the screens that the runs it starts would draw on a terminal.
#   typed_in_a_terminal.sh SCRIPT PROGRAM FILTER [PROGRAM FILTER]...
set -uo pipefail
script=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
programs=0
while [ $# -ge 2 ]; do
  program=$1 filter=$2
  shift 2
  programs=$((programs + 1))
  name=$(basename "$program")
  GTEST_COLOR=no SHELL=/bin/sh timeout 200 "$script" -qefc \
    "$(printf '%q --gtest_filter=%q' "$program" "$filter")" /dev/null </dev/null >"$work/shown" 2>&1
  status=$?
  if ! grep -qaE '^\[=+\] [1-9][0-9]* tests? from .* ran' "$work/shown"; then
    echo "FAIL: $name $filter ran no test:"
    head -c 300 "$work/shown" | cat -v
    failures=$((failures + 1))
  elif [ "$status" -ne 0 ]; then
    echo "FAIL: $name $filter, typed in a terminal, ended with status $status:"
    grep -a -e 'FAILED' -e 'Failure' -e 'Expected' -e 'Which is' "$work/shown" | cat -v | cut -c 1-200 | head -n 20
    failures=$((failures + 1))
  fi
  if grep -qa $'\e' "$work/shown"; then
    echo "FAIL: a run that $name started drew on the terminal:"
    grep -a $'\e' "$work/shown" | head -c 300 | cat -v
    echo
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "typed in a terminal: $programs test programs passed and drew nothing on it"
