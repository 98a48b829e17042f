#!/usr/bin/env bash
# Every C and C++ source of the tree as the repository's .clang-format
# lays it out; a difference names its file and line.
#   check_format.sh SOURCE_DIR CLANG_FORMAT
set -euo pipefail
root=$1 clang_format=$2
# Other major versions lay some constructs out differently.
version=$("$clang_format" --version)
case $version in
  *" version 14."*) ;;
  *)
    echo "skipped: the layout is clang-format 14's, this is: $version"
    exit 77
    ;;
esac
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c')
else
  mapfile -t files < <(find src tests fuzz bench -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)
fi
[ ${#files[@]} -gt 0 ] || {
  echo "no sources found under $root"
  exit 1
}
"$clang_format" --dry-run -Werror "${files[@]}"
