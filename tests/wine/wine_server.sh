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
unset DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 TERM=xterm
unset LANG LANGUAGE

case $action in
start)
  WINEPREFIX=$(mktemp -d /tmp/huecoat-wine.XXXXXX)
  export WINEPREFIX
  echo "$WINEPREFIX" >"$prefix_file"
  # The prefix is made by wineboot under a server of its own; that server
  # ends once every program of wine's set-up has ended, and writes the
  # registry as it goes.
  "$wine64" wineboot.exe --init </dev/null >/dev/null 2>&1
  "$wineserver" -w
  for made in .update-timestamp system.reg user.reg dosdevices; do
    if [ ! -e "$WINEPREFIX/$made" ]; then
      echo "wine made no $made in $WINEPREFIX"
      exit 1
    fi
  done
  # The server that the tests share, and a first program on it: when the
  # launcher has ended, the server answers and programs start. The services
  # that this first program starts keep its output: none of the test's.
  # It ends by itself a quarter of an hour after its last program should
  # the run that started it never stop it.
  "$wineserver" -p900 </dev/null >/dev/null 2>&1
  if ! "$wine64" "$launcher" </dev/null >/dev/null 2>&1; then
    echo "the launcher did not run on the new server"
    exit 1
  fi
  ;;
stop)
  [ -f "$prefix_file" ] || exit 0
  WINEPREFIX=$(cat "$prefix_file")
  export WINEPREFIX
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  # Mounts a test could not take down would keep the prefix.
  case $WINEPREFIX in /tmp/huecoat-wine.*) rm -rf "$WINEPREFIX" ;; esac
  rm -f "$prefix_file"
  ;;
esac
