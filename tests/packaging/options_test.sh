#!/usr/bin/env bash
# --help and --version (-h, -V), on standard output, with status 0 and
# nothing else touched; a command line that cannot be a run (an unknown
# option, a missing or bad ATTRIBUTES) is refused on standard error with
# status 2 before anything is touched; the rest goes to the run.
#   options_test.sh PROGRAM VERSION
set -uo pipefail
program=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs the program in an empty directory, without a terminal, with NO87 set
# (the run itself would echo it first). Leaves status, out and err.
run() {
  rm -rf "$work/dir" && mkdir "$work/dir"
  (cd "$work/dir" && NO87=x timeout 20 setsid -w "$program" "$@" \
    </dev/null >"$work/out" 2>"$work/err")
  status=$?
  out=$(od -An -c "$work/out" | tr -s ' \n' ' ')
}

usage_has() {
  grep -qF -- "$1" "$work/out" || fail "--help does not say: $1"
}

# --help: the usage text and nothing else.
run --help
[ "$status" -eq 0 ] || fail "--help: status $status"
[ -s "$work/err" ] && fail "--help: wrote to standard error"
[ -z "$(ls -A "$work/dir")" ] || fail "--help: left files: $(ls -A "$work/dir")"
head -n1 "$work/out" | grep -qx 'Usage: huecoat \[OPTION\]... FILE ATTRIBUTES' || fail "--help: no synopsis first"
grep -q $'\033\|\r' "$work/out" && fail "--help: escape or CR bytes in the output (screen touched?)"
grep -qx x "$work/out" && fail "--help: the start-up ran (NO87 echoed)"
usage_has "temp"
usage_has "30-37"
usage_has "40-47"
usage_has "blink"
usage_has "reverse"
usage_has "bold (1) is always put first"
usage_has "'33;44'"
usage_has "80 columns"
usage_has "3 or more characters"
usage_has "huecoat [OPTION]... FILE... ATTRIBUTES"
usage_has "-a, --attributes=ATTRIBUTES"
usage_has "-q, --quiet"
usage_has "--recolour"
usage_has "-h, --help"
usage_has "-V, --version"
usage_has "huecoat -- -NEWS.TXT 31"
usage_has "every word but the last is a FILE"
usage_has "standard error"
awk 'length > 79 { exit 1 }' "$work/out" || fail "--help: a line wider than 79 columns"

# --version: the name and version, then the copyright and the licence.
run --version
[ "$status" -eq 0 ] || fail "--version: status $status"
[ "$(head -n1 "$work/out")" = "huecoat $version" ] || fail "--version printed: $out"
grep -q '^Copyright (C) ' "$work/out" || fail "--version: no copyright line"
grep -q '^License MIT' "$work/out" || fail "--version: no licence line"
[ -s "$work/err" ] && fail "--version: wrote to standard error"
[ -z "$(ls -A "$work/dir")" ] || fail "--version: left files"

# On a terminal the options do not clear or draw anything either.
if command -v script >/dev/null; then
  for option in --help --version; do
    timeout 20 script -qec "'$program' $option" /dev/null </dev/null >"$work/tty" 2>&1
    grep -q $'\033' "$work/tty" && fail "$option on a terminal: escape sequences written"
    grep -q 'huecoat' "$work/tty" || fail "$option on a terminal: nothing shown"
  done
fi

# The short forms answer as the long ones do, wherever the option stands.
for words in "-h" "-V" "NEWS.TXT -h" "-qV"; do
  # shellcheck disable=SC2086
  run $words
  [ "$status" -eq 0 ] || fail "$words: status $status"
  [ -s "$work/err" ] && fail "$words: wrote to standard error"
  grep -q $'\033\|\r' "$work/out" && fail "$words: the screen was touched"
done

# Refused before anything is touched: status 2, a reason and a hint on
# standard error, nothing on standard output (no NO87, no credit).
#   reason | arguments: ~ between them, "" an empty one, <blank> a blank
while IFS='|' read -r reason args; do
  args=${args//<blank>/ }
  IFS='~' read -r -a argv <<<"$args"
  [ "$args" = "NONE" ] && argv=()
  [ "$args" = '""' ] && argv=("")
  run "${argv[@]}"
  [ "$status" -eq 2 ] || fail "arguments [$args]: status $status, not 2"
  [ -s "$work/out" ] && fail "arguments [$args]: wrote to standard output: $out"
  grep -qF -- "$reason" "$work/err" || fail "arguments [$args]: no \"$reason\" in: $(cat "$work/err")"
  grep -qxF "Try 'huecoat --help'." "$work/err" || fail "arguments [$args]: no hint"
  [ -z "$(ls -A "$work/dir")" ] || fail "arguments [$args]: left files"
done <<'TABLE'
no FILE and ATTRIBUTES given|NONE
FILE and ATTRIBUTES are both needed|""
unknown option '--HELP'|--HELP
unknown option '--colour'|--colour=31~NEWS.TXT
unknown option '-x'|-x~NEWS.TXT~31
option '--quiet' takes no value|--quiet=yes~NEWS.TXT~31
option '-a' needs ATTRIBUTES|NEWS.TXT~-a
no FILE given|-a~31
'red' is no attribute text|NEWS.TXT~red
' 31' is no attribute text|NEWS.TXT~<blank>31
'33,44' is no attribute text|NEWS.TXT~33,44
'33; 44' is no attribute text|NEWS.TXT~33;<blank>44
'x' is no attribute text|--attributes=x~NEWS.TXT
TABLE

# Anything else goes to the run: its status is the error's number and its
# report is on standard output after the NO87 echo and the credit.
#   status | message | arguments: ~ between them
while IFS='|' read -r want message args; do
  IFS='~' read -r -a argv <<<"$args"
  run "${argv[@]}"
  [ "$status" -eq "$want" ] || fail "arguments [$args]: status $status, not $want"
  grep -qF "$message in module HUECOAT  at address" "$work/out" ||
    fail "arguments [$args]: no report \"$message\""
  head -n1 "$work/out" | grep -qx $'x\r' || fail "arguments [$args]: the run did not start normally"
done <<'TABLE'
53|File not found|NONE.TXT~31
53|File not found|-a~31~NONE.TXT
53|File not found|--~-NONE.TXT~31
53|File not found|--attributes~38:5:208~NONE.TXT
TABLE

# After --, a word that begins with '-' is a file like any other.
rm -rf "$work/dir" && mkdir "$work/dir"
printf 'Hello\r\n' >"$work/dir/--help"
(cd "$work/dir" && timeout 20 setsid -w "$program" -- --help 31 </dev/null >/dev/null 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "huecoat -- --help 31 on a file named --help: status $status"
[ "$(cat "$work/dir/--help")" = $'\033[1;31mHello\033[0m\r' ] ||
  fail "huecoat -- --help 31: the file named --help was not coloured"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "options: all checks passed"
