#!/bin/sh
# The wine tests' fixture: a prefix in a temporary directory with a
# persistent server, warmed up once, so that each run of a test starts at
# once and no helper service of wine holds a test's output open.
#   wine_server.sh start|stop PREFIX_FILE WINE64 WINESERVER
set -eu
action=$1 prefix_file=$2 wine64=$3 wineserver=$4
unset DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
start)
  WINEPREFIX=$(mktemp -d /tmp/huecoat-wine.XXXXXX)
  export WINEPREFIX
  echo "$WINEPREFIX" >"$prefix_file"
  "$wineserver" -p </dev/null >/dev/null 2>&1
  # The first run creates the prefix and starts wine's services.
  "$wine64" cmd /c exit </dev/null >/dev/null 2>&1
  test -d "$WINEPREFIX/dosdevices"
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
