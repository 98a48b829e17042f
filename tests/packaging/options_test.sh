#!/usr/bin/env bash
# --help and --version: answered only when the whole command line is that
# one option, on standard output, with status 0 and nothing else touched.
# Every other command line is a file name and attribute text for the run.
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
head -n1 "$work/out" | grep -qx 'Usage: huecoat FILE ATTRIBUTES' || fail "--help: no synopsis first"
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
usage_has "huecoat FILE... ATTRIBUTES"
usage_has "every word but the last is a FILE"
usage_has "standard error"
awk 'length > 79 { exit 1 }' "$work/out" || fail "--help: a line wider than 79 columns"

# --version: exactly one line.
run --version
[ "$status" -eq 0 ] || fail "--version: status $status"
[ "$(cat "$work/out")" = "huecoat $version" ] || fail "--version printed: $out"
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

# Anything else goes to the run: its status is the error's number and its
# report is on standard output after the NO87 echo and the credit.
#   status | message | arguments: ~ between them, "" an empty one, <blank> a blank
while IFS='|' read -r want message args; do
  args=${args//<blank>/ }
  IFS='~' read -r -a argv <<<"$args"
  [ "$args" = "NONE" ] && argv=()
  [ "$args" = '""' ] && argv=("")
  run "${argv[@]}"
  [ "$status" -eq "$want" ] || fail "arguments [$args]: status $status, not $want"
  grep -qF "$message in module HUECOAT  at address" "$work/out" ||
    fail "arguments [$args]: no report \"$message\""
  head -n1 "$work/out" | grep -qx $'x\r' || fail "arguments [$args]: the run did not start normally"
done <<'TABLE'
52|Bad file name or number|NONE
52|Bad file name or number|""
52|Bad file name or number|--HELP
52|Bad file name or number|-h
52|Bad file name or number|<blank>--help
53|File not found|--help~x
53|File not found|--help<blank>
53|File not found|--version~--help
53|File not found|--version~31
TABLE

# A file that happens to be called --help is coloured like any other.
rm -rf "$work/dir" && mkdir "$work/dir"
printf 'Hello\r\n' >"$work/dir/--help"
(cd "$work/dir" && timeout 20 setsid -w "$program" --help 31 </dev/null >/dev/null 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "huecoat --help 31 on a file named --help: status $status"
[ "$(cat "$work/dir/--help")" = $'\033[1;31mHello\033[0m\r' ] ||
  fail "huecoat --help 31: the file named --help was not coloured"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "options: all checks passed"
