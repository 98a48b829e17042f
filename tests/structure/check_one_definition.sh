#!/usr/bin/env bash
# The DOS facts that the run and the hosts share are written once, in the
# seam's headers, and every side takes them from there: the run-time error
# numbers, the file word's split, the run time's device names, the
# separator test.
set -euo pipefail
src="$1/src"
status=0
fail() {
  echo "$1"
  status=1
}

# The error numbers: a host that ends with one, or hands one on, names it.
# Exit calls with a bare number other than 0 and 1 (success and "could not
# start"), and a status or error given a bare number of the table.
numbers=$(sed -n 's/^ *X(k[A-Za-z]*, \([0-9]*\),.*/\1/p' "$src/platform/run_time_errors.h" | paste -sd'|')
[ -n "$numbers" ] || fail "no error numbers read from platform/run_time_errors.h"
# A small number returned is as often a drive or a count: two digits only.
wide=$(echo "$numbers" | tr '|' '\n' | grep -E '^[0-9]{2,}$' | paste -sd'|')
while IFS= read -r hit; do
  fail "$hit: a run-time error number written bare; name it from platform/run_time_errors.h"
done < <(grep -rnE "(_exit|ExitProcess|exit|end_process)\(\s*(UINT\()?($numbers)\b|\b(status|error|code)\s*=\s*($numbers);|return ($wide);\s*(//.*)?$|case ($numbers):" \
  --include='*.cpp' --include='*.h' "$src/platform" "$src/command" "$src/console" "$src/runtime" |
  grep -vE '^[^:]*/platform/(run_time_errors\.h|dos/)' || true)

# The device names: one table.
while IFS= read -r hit; do
  fail "$hit: the run time's device names are kRunTimeDevices (platform/command_words.h)"
done < <(grep -rn '"KYBD"' "$src" | grep -v '^[^:]*/platform/command_words\.h:' || true)

# The file word's split: the run's and every host's from one rule; no
# search of a tail for its first blank anywhere else.
while IFS= read -r hit; do
  fail "$hit: the file word ends where file_word_end says (platform/command_words.h)"
done < <(grep -rnE "find\((L)?' '|find_first_not_of\((L)?' '\)|== (L)?' '\) \{" "$src" | grep -v '^[^:]*/platform/command_words\.h:' || true)

# One separator test, for bytes and wide characters alike.
count=$(grep -rhE '\bbool is_separator\(' "$src" | wc -l)
[ "$count" -eq 1 ] || fail "is_separator is defined $count times, not once"

# One attribute alphabet.
count=$(grep -rlE "c == ';' \|\| c == ':'|== (L)?';'.*== (L)?':'" "$src" | grep -vc 'platform/command_words\.h' || true)
[ "$count" -eq 0 ] || fail "the attribute text's characters are tested outside platform/command_words.h"

exit $status
