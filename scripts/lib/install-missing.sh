# SPDX-License-Identifier: MIT
# Sourced by the scripts: Debian packages installed only when missing.
#   install_missing [--lean] PACKAGE...
# --lean leaves out what the packages merely recommend.
install_missing() {
  local options=(-y -qq)
  if [ "${1:-}" = --lean ]; then
    options+=(--no-install-recommends)
    shift
  fi
  local missing=() p
  # Installed, not merely known: a package removed but for its
  # configuration files is missing too.
  for p in "$@"; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  # The package lists once per script run, however many calls need them.
  if [ -z "${huecoat_lists_updated:-}" ]; then
    $sudo apt-get update -qq
    huecoat_lists_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install "${options[@]}" "${missing[@]}" </dev/null
}
