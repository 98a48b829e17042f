#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The wine tests' fixture: a prefix in a temporary directory with a
# persistent server, so that each run of a test starts at once and no
# helper service of wine holds a test's output open.
#   wine_server.sh start|stop PREFIX_FILE WINE64 WINESERVER LAUNCHER
# Each step waits for something it can see, never for a time.
set -eu
# What this script starts may outlive it (the server, wine's services):
# none of it keeps a descriptor that the test run was given, such as a
# lock that whoever runs the tests holds while they run.
for fd in /proc/$$/fd/*; do
  fd=${fd##*/}
  if [ "$fd" -gt 2 ]; then eval "exec $fd>&-" 2>/dev/null || true; fi
done
action=$1 prefix_file=$2 wine64=$3 wineserver=$4 launcher=$5
# Every process of wine maps its shared user data at one fixed address,
# inside the gigabyte above wine's loader where the kernel puts a
# process's heap at random: now and then the heap is there first, and the
# process dies before it runs. Wine runs here, as in the tests, with the
# layout that has no randomness.
if [ $((0x$(cat /proc/$$/personality) & 0x0040000)) -eq 0 ]; then
  exec setarch "$(uname -m)" --addr-no-randomize "$0" "$@"
fi
unset DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 TERM=xterm
unset LANG LANGUAGE

case $action in
start)
  WINEPREFIX=$(mktemp -d /tmp/huecoat-wine.XXXXXX)
  export WINEPREFIX
  echo "$WINEPREFIX" >"$prefix_file"
  # What wine says on the way, its errors among it, shown when a step fails.
  log=$WINEPREFIX/fixture.log
  failed() {
    echo "$1"
    cat "$log"
    exit 1
  }
  # The prefix is made by wineboot under a server of its own; that server
  # ends once every program of wine's set-up has ended, and writes the
  # registry as it goes.
  WINEDEBUG=-all,err+all "$wine64" wineboot.exe --init </dev/null >>"$log" 2>&1 ||
    failed "wineboot could not make the prefix $WINEPREFIX (status $?)"
  "$wineserver" -w || failed "the set-up server did not end well (status $?)"
  for made in .update-timestamp system.reg user.reg dosdevices; do
    [ -e "$WINEPREFIX/$made" ] || failed "wine made no $made in $WINEPREFIX"
  done
  # The server that the tests share, and a first program on it: when the
  # launcher has ended, the server answers and programs start. The services
  # that this first program starts keep its output: none of the test's.
  # It ends by itself a quarter of an hour after its last program should
  # the run that started it never stop it.
  "$wineserver" -p900 </dev/null >>"$log" 2>&1 || failed "the server did not start (status $?)"
  WINEDEBUG=-all,err+all "$wine64" "$launcher" </dev/null >>"$log" 2>&1 ||
    failed "the launcher did not run on the new server (status $?)"
  ;;
stop)
  [ -f "$prefix_file" ] || exit 0
  WINEPREFIX=$(cat "$prefix_file")
  export WINEPREFIX
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  # The server's directory (its socket and lock), which wine makes in
  # TMPDIR and names in the prefix's file wineserver, goes too.
  server_dir=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || server_dir=
  case $server_dir in wine-?*) rm -rf "${TMPDIR:-/tmp}/$server_dir" ;; esac
  # Mounts a test could not take down would keep the prefix.
  case $WINEPREFIX in /tmp/huecoat-wine.*) rm -rf "$WINEPREFIX" ;; esac
  rm -f "$prefix_file"
  ;;
esac
