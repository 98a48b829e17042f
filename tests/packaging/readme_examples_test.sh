#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's examples, run as a reader types them (in a home of their
# own, from the top of the source tree), in their order and then in the
# opposite order: every command succeeds, and every bulletin they leave is
# coloured once, never wrapped twice.
#   readme_examples_test.sh SOURCE_DIR PROGRAM
set -uo pipefail
source_dir=$1
program=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The code blocks of the Examples section, one file each.
awk -v dir="$work" '
  /^### / { inside = ($0 == "### Examples"); next }
  inside && /^```/ { if (open) { open = 0; close(file) } else { open = 1; file = sprintf("%s/block%02d", dir, ++n) }; next }
  open { print > file }
' "$source_dir/README.md"
blocks=("$work"/block*)
[ "${#blocks[@]}" -ge 5 ] || { echo "FAIL: only ${#blocks[@]} code blocks under Examples"; exit 1; }
# The first block sets up, the last goes back; the others are examples.
last=$((${#blocks[@]} - 1))
examples=("${blocks[@]:1:last-1}")
reversed=()
for ((i = ${#examples[@]} - 1; i >= 0; i--)); do reversed+=("${examples[i]}"); done

run_examples() { # run_examples NAME BLOCK...
  local name=$1
  shift
  rm -rf "$work/home"
  mkdir "$work/home"
  cat "${blocks[0]}" "$@" "${blocks[last]}" >"$work/script"
  (cd "$source_dir" && HOME=$work/home PATH=$(dirname "$program"):$PATH timeout 60 \
    setsid -w bash -e "$work/script" </dev/null >"$work/out" 2>&1) ||
    { fail "the examples in $name order stopped: $(tail -n 5 "$work/out")"; return; }
  local file count=0
  while IFS= read -r -d '' file; do
    count=$((count + 1))
    grep -q $'^\e\\[1;[0-9;]*m' "$file" || fail "$name order: ${file#"$work/home/"} is not coloured"
    grep -q $'\e\\[1;[0-9;]*m\e\\[1;' "$file" && fail "$name order: ${file#"$work/home/"} is coloured twice"
  done < <(find "$work/home/bbs" -name '*.TXT' -print0)
  [ "$count" -eq 3 ] || fail "$name order: $count bulletins in ~/bbs, not 3"
}
run_examples README "${examples[@]}"
run_examples opposite "${reversed[@]}"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "README examples: ${#examples[@]} run in either order, each bulletin coloured once"
