#!/usr/bin/env bash
# Whether a handle is the console is answered once: each platform asks its
# system in one file, the display's, and everything else takes that answer
# (device information of the handle); the core asks for standard output in
# one place, the screen layer's start.
set -euo pipefail
src="$1/src"
status=0

# The calls that tell a terminal or a console, and the only files that may
# make them: the display's own, and on Windows the key read, which needs
# the input console's mode to put it back.
allowed="platform/posix/posix_terminal.cpp platform/win32/win32_console_screen.cpp
platform/win32/win32_console.cpp"
while IFS=: read -r file line _; do
  rel=${file#"$src"/}
  case " $(echo $allowed) " in
    *" $rel "*) ;;
    *)
      echo "$rel:$line asks its system whether a handle is a terminal; ask the display instead"
      status=1
      ;;
  esac
done < <(grep -rnE '\b(isatty|tcgetsid|ttyname(_r)?|GetConsoleMode)\s*\(' "$src" || true)

# Whether standard output is the display is the display's answer: on POSIX
# only the terminal display asks the terminal's call (its definition
# aside); everything else, the several-files policy included, asks the
# display (on Windows the console screen, the one caller of
# GetConsoleMode for output, is the display already).
while IFS=: read -r file line _; do
  rel=${file#"$src"/}
  case "$rel" in
    platform/terminal/terminal_display.cpp | platform/posix/posix_terminal.cpp | platform/terminal/native_terminal.h) ;;
    *)
      echo "$rel:$line asks whether a handle is the terminal itself; ask the display instead"
      status=1
      ;;
  esac
done < <(grep -rnE '\bnative_terminal_is\s*\(' "$src" || true)

# On Windows the key read asks about standard input alone.
if grep -nE 'GetConsoleMode\s*\(' "$src/platform/win32/win32_console.cpp" | grep -vqE 'GetConsoleMode\(in,'; then
  echo "platform/win32/win32_console.cpp asks GetConsoleMode of another handle than the key's"
  status=1
fi

# The core: standard output's device information is asked once.
count=$(grep -rhoE 'device_info\(kStandardOutput' "$src/command" "$src/console" "$src/runtime" | wc -l)
if [ "$count" -ne 1 ]; then
  echo "the core asks whether standard output is the console in $count places, not one"
  status=1
fi

# Each platform's device information takes the display's answer.
grep -q 'console_.is_display(handle)' "$src/platform/posix/posix_files.cpp" || {
  echo "posix device_info does not take the display's answer"
  status=1
}
grep -q 'console_.is_this_console(h)' "$src/platform/win32/win32_files.cpp" || {
  echo "win32 device_info does not take the console screen's answer"
  status=1
}
exit $status
