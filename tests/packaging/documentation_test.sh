#!/usr/bin/env bash
# The manual page formats without a single warning, carries the project's
# version, and the manual page and the README both explain every message a
# user can meet, in the program's own words and with its number.
#   documentation_test.sh SOURCE_DIR VERSION
set -uo pipefail
source_dir=$1
version=$2
page=$source_dir/docs/huecoat.1
readme=$source_dir/README.md
messages=$source_dir/src/platform/run_time_errors.h
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on the manual page"
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about the manual page: $warnings"
fi
if command -v mandoc >/dev/null; then
  warnings=$(mandoc -Tlint -Wwarning "$page" 2>&1)
  [ -z "$warnings" ] || fail "mandoc -Tlint warns about the manual page: $warnings"
fi
head -n1 "$page" | grep -qF "\"huecoat $version\"" || fail "manual page is not of version $version"
head -n1 "$page" | grep -qE '^\.TH HUECOAT 1 [0-9]{4}-[0-9]{2}-[0-9]{2} ' || fail "manual page has no date"
# The licence, and the package's copyright file that carries it.
grep -qF "Copyright (c) 2026 the HUECOAT authors" "$source_dir/LICENSE" || fail "no MIT LICENSE"
licence_text=$(sed -n '/^Permission/,$p' "$source_dir/LICENSE")
copyright_text=$(sed -n '/^ Permission/,$p' "$source_dir/debian/copyright" | sed 's/^ //; s/^\.$//')
[ "$licence_text" = "$copyright_text" ] || fail "debian/copyright does not carry the text of LICENSE"
for section in NAME SYNOPSIS DESCRIPTION '"ATTRIBUTE TEXT"' FILES '"EXIT STATUS"' DIAGNOSTICS \
  ENVIRONMENT '"BUGS AND LIMITS"' EXAMPLES; do
  grep -qx "\.SH $section" "$page" || fail "manual page has no section $section"
done

# The zips' documents, made from their one source as the release makes them.
. "$source_dir/scripts/lib/zip-document.sh"
docs=$(mktemp -d)
trap 'rm -rf "$docs"' EXIT
for platform in dos windows; do
  zip_document "$platform" "$version" "$source_dir/packaging/readme.txt" >"$docs/$platform" ||
    fail "no $platform document from packaging/readme.txt"
done
dos_only=" 24 25 27 55 71 72 74 "

# The errors a run can end with; the texts are the program's.
for number in 5 7 14 24 25 27 52 53 54 55 57 58 61 62 64 67 68 70 71 72 74 75 76; do
  text=$(sed -n "s/^ *X(k[A-Za-z]*, $number, \"\([^\"]*\)\").*/\1/p" "$messages")
  if [ -z "$text" ]; then
    fail "no message $number in $messages"
    continue
  fi
  grep -qF ".BR \"$text\" \" ($number)\"" "$page" || fail "manual page: no entry for $number \"$text\""
  grep -qF "| $text | $number |" "$readme" || fail "README: no row for $number \"$text\""
  for platform in dos windows; do
    [ "$platform" = dos ] || [[ $dos_only != *" $number "* ]] || continue
    grep -qE "^ *$number  $text  " "$docs/$platform" ||
      fail "the $platform zip's document: no entry for $number \"$text\""
  done
done
for platform in dos windows; do
  for text in "Hit any key to return to system" "IF ERRORLEVEL 1" "LICENSE.TXT" "HUECOAT $version"; do
    grep -qiF "$text" "$docs/$platform" || fail "the $platform zip's document does not say \"$text\""
  done
done
for text in "Requires DOS 2.10 or later" "Requires a 386 or later" "ANSI.SYS"; do
  grep -qF "$text" "$docs/dos" || fail "the DOS zip's document does not say \"$text\""
done
for text in "*.TXT" "--quiet" "PowerShell"; do
  grep -qF -- "$text" "$docs/windows" || fail "the Windows zip's document does not say \"$text\""
done
for text in "Hit any key to return to system" "Requires DOS 2.10 or later"; do
  grep -qF "$text" "$page" || fail "manual page does not mention \"$text\""
  grep -qF "$text" "$readme" || fail "README does not mention \"$text\""
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "documentation: all checks passed"
