#!/usr/bin/env bash
# The layers call one way: command -> console -> runtime -> the seam
# (src/platform/*.h). A platform implementation includes the seam, the
# host-neutral part and its own directory, never the core above it.
set -euo pipefail
src="$1/src"
status=0

allowed_for() {
  case "$1" in
    command/*) echo "command console runtime seam" ;;
    console/*) echo "console runtime seam" ;;
    runtime/*) echo "runtime seam" ;;
    platform/host/*) echo "seam platform/host" ;;
    # The display on an ECMA-48 terminal is for the POSIX host alone.
    platform/posix/*) echo "seam platform/host platform/terminal platform/posix" ;;
    platform/*/*) echo "seam platform/host $(room_of "$1")" ;;
    platform/*) echo "seam" ;;
  esac
}

room_of() {
  case "$1" in
    platform/host/*) echo platform/host ;;
    platform/*/*)
      local rest=${1#platform/}
      echo "platform/${rest%%/*}"
      ;;
    platform/*) echo seam ;;
    *) echo "${1%%/*}" ;;
  esac
}

while IFS= read -r file; do
  rel=${file#"$src"/}
  allowed=$(allowed_for "$rel")
  while IFS= read -r included; do
    room=$(room_of "$included")
    ok=0
    for each in $allowed; do
      if [ "$each" = "$room" ]; then ok=1; fi
    done
    if [ $ok = 0 ]; then
      echo "$rel includes $included (a layer it must not reach)"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)

exit $status
