#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/install-test-deps asks for nothing when nothing is missing, and
# installs only what is: run against stand-ins for dpkg, dpkg-query,
# apt-get, sudo and id that record what they are asked and change nothing.
# The stand-in dpkg lists its foreign architectures as a long list written
# after the ones looked for, so that a reader leaving at its first match
# would end it with SIGPIPE.
#   install_deps_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
fakes=$work/bin
mkdir "$fakes"
# Every stand-in appends its command line to the record.
cat >"$fakes/dpkg" <<'FAKE'
#!/bin/bash
echo "dpkg $*" >>"$RECORD"
case $1 in
  --print-foreign-architectures)
    printf '%s\n' $FOREIGN
    for ((i = 0; i < 20000; i++)); do echo "other$i"; done ;;
  --print-architecture) echo amd64 ;;
esac
FAKE
cat >"$fakes/dpkg-query" <<'FAKE'
#!/bin/bash
# dpkg-query -W -f=FORMAT PACKAGE: installed unless listed in $MISSING.
package=${!#}
case " $MISSING " in *" $package "*) exit 1 ;; esac
echo installed
FAKE
for tool in apt-get sudo; do
  printf '#!/bin/bash\necho "%s $*" >>"$RECORD"\n' "$tool" >"$fakes/$tool"
done
printf '#!/bin/bash\n[ "$1" = -u ] && echo "$USER_ID"\n' >"$fakes/id"
chmod +x "$fakes"/*

# install_deps FOREIGN MISSING USER_ID: runs the script, prints its record.
install_deps() {
  : >"$work/record"
  FOREIGN=$1 MISSING=$2 USER_ID=$3 RECORD=$work/record PATH=$fakes:$PATH \
    "$source_dir/scripts/install-test-deps" </dev/null >"$work/out" 2>&1 ||
    fail "install-test-deps ($1; missing: $2; user $3) failed: $(cat "$work/out")"
  grep -v -e '^dpkg --print-foreign-architectures$' "$work/record"
}

for user in 0 1000; do
  asked=$(install_deps "arm64 armhf" "" "$user")
  [ -z "$asked" ] || fail "nothing missing, user $user: the script still ran: $asked"
done
asked=$(install_deps "armhf" "zip" 1000)
[ "$(grep -c . <<<"$asked")" -eq 3 ] &&
  grep -qx 'sudo dpkg --add-architecture arm64' <<<"$asked" &&
  grep -qx 'sudo apt-get update -qq' <<<"$asked" &&
  grep -qx 'sudo apt-get install -y -qq zip' <<<"$asked" ||
  fail "arm64 and zip missing, a user: not the architecture, the lists and zip alone: $asked"
asked=$(install_deps "arm64 armhf" "wine" 0)
[ "$(grep -c . <<<"$asked")" -eq 2 ] && grep -qx 'apt-get update -qq' <<<"$asked" &&
  grep -qx 'apt-get install -y -qq --no-install-recommends wine' <<<"$asked" ||
  fail "wine missing, root: not wine alone, without sudo and its recommends: $asked"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "install-test-deps: asks only for what is missing"
