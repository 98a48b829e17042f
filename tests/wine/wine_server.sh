#!/bin/sh
# SPDX-License-Identifier: MIT
# The wine tests' fixture: a prefix in a temporary directory with a
# persistent server, warmed up once, so that each run of a test starts at
# once and no helper service of wine holds a test's output open.
#   wine_server.sh start|stop PREFIX_FILE WINE64 WINESERVER
set -eu
action=$1 prefix_file=$2 wine64=$3 wineserver=$4
unset DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Whether a process of wine's own set-up still runs in this prefix.
setting_up() {
  for p in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qx "WINEPREFIX=$1" || continue
    case $(tr '\0' ' ' 2>/dev/null <"$p/cmdline") in
    *wineboot* | *rundll32* | *iexplore*) return 0 ;;
    esac
  done
  return 1
}

case $action in
start)
  WINEPREFIX=$(mktemp -d /tmp/huecoat-wine.XXXXXX)
  export WINEPREFIX
  echo "$WINEPREFIX" >"$prefix_file"
  "$wineserver" -p </dev/null >/dev/null 2>&1
  # The first run creates the prefix and starts wine's services; wine goes
  # on setting the prefix up for a moment after it (wineboot, rundll32),
  # and a program started meanwhile may not start at all.
  "$wine64" cmd /c exit </dev/null >/dev/null 2>&1
  test -d "$WINEPREFIX/dosdevices"
  for _ in $(seq 300); do
    setting_up "$WINEPREFIX" || break
    sleep 0.1
  done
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
