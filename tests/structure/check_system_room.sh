#!/usr/bin/env bash
# What only one system has stays in that system's own files: in posix/ the
# calls, flags and names that are Linux's alone appear in linux_* files
# only, and the build names only the systems it builds and tests.
set -euo pipefail
root="$1"
status=0

# Linux's own: O_PATH, O_TMPFILE, leases and their signal, /proc, renameat2, the extended attribute calls and
# their errors, the linker's load symbol, sync_file_range, Linux's headers,
# the GNU extensions switched on by hand.
linux_only='O_PATH|O_TMPFILE|F_SETLEASE|F_GETLEASE|F_SETSIG|AT_EMPTY_PATH|/proc/|xattr|ENODATA|__executable_start|sync_file_range|renameat2|RENAME_NOREPLACE|<linux/|_GNU_SOURCE'
while IFS=: read -r file line text; do
  case "$(basename "$file")" in
    linux_*) ;;
    *)
      echo "${file#"$root"/}:$line is Linux's own; put it behind posix/system_specific.h: $text"
      status=1
      ;;
  esac
done < <(grep -nE "$linux_only" "$root"/src/platform/posix/*.cpp "$root"/src/platform/posix/*.h |
  grep -v '^[^:]*:[0-9]*: *//' || true)

# Every posix/ source has the standard's flags in the build, or is a
# system's own file.
for file in "$root"/src/platform/posix/*.cpp; do
  name=$(basename "$file")
  case "$name" in linux_*) continue ;; esac
  grep -q "src/platform/posix/$name" "$root/CMakeLists.txt" || {
    echo "posix/$name is not in the build's list of POSIX sources"
    status=1
  }
done

# The build picks only systems that are built and tested.
if grep -nE 'CMAKE_SYSTEM_NAME[^)]*(Darwin|BSD|SunOS|AIX|Haiku)' "$root/CMakeLists.txt" "$root"/cmake/*.cmake; then
  echo "the build names a system that is neither built nor tested"
  status=1
fi
# Linux's link flags only in the Linux branch.
if grep -nE -- '-static-libgcc|-z,relro' "$root"/cmake/*.cmake; then
  echo "a Linux link flag outside the Linux branch of CMakeLists.txt"
  status=1
fi
exit $status
