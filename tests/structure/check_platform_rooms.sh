#!/usr/bin/env bash
# Each host platform serves the seam's concerns as the seam is split: one
# class for the process, one for the files and one for the console, each in
# the header named for it, and no class that serves two of them. What the
# signals do for the run is set up by the process room's signal file alone.
set -euo pipefail
src="$1/src/platform"
status=0

for platform in posix win32; do
  dir="$src/$platform"
  for room in process:ProcessServices files:FileServices console:ConsoleServices; do
    file=${room%%:*}
    concern=${room#*:}
    header="$dir/${platform}_$file.h"
    if ! grep -qE "^class [A-Za-z0-9]+ (final )?: public $concern \{" "$header" 2>/dev/null; then
      echo "$platform/${platform}_$file.h does not hold the class that serves $concern alone"
      status=1
    fi
    count=$(grep -lE "public $concern\b" "$dir"/*.h | wc -l)
    if [ "$count" -ne 1 ]; then
      echo "$platform/: $count headers serve $concern, not one"
      status=1
    fi
  done
  if grep -nE 'public (Process|File|Console)Services\b.*public (Process|File|Console)Services\b' "$dir"/*.h; then
    echo "$platform/: a class serves more than one concern of the seam"
    status=1
  fi
done

# The dispositions of signals: the process room's signal file, and the
# several-files driver's Ctrl-C, which is its children's.
while IFS=: read -r file line text; do
  case "$(basename "$file")" in
    posix_signals.cpp | several_files.cpp) ;;
    *)
      echo "${file#"$src"/}:$line sets a signal's handling outside posix_signals.cpp: $text"
      status=1
      ;;
  esac
done < <(grep -nE '\b(sigaction|signal|sigaltstack)\s*\(' "$src"/posix/*.cpp "$src"/host/*.cpp |
  grep -v '^[^:]*:[0-9]*: *//' || true)
exit $status
