# SPDX-License-Identifier: MIT
# Sourced by the scripts: their usage and --help, both taken from the
# comment at the top of the script, whose "usage:" line is written once.
#   answer_help SCRIPT ARGUMENT...   prints the help and exits 0 when the
#                                    first argument is -h or --help
#   script_usage SCRIPT              the usage line alone
script_usage() {
  sed -n 's/^# \(usage: .*\)/\1/p' "$1"
}
answer_help() {
  local script=$1
  case ${2:-} in
    -h | --help) ;;
    *) return 0 ;;
  esac
  script_usage "$script"
  sed -n '2,/^[^#]/{/^#/p}' "$script" |
    sed '/SPDX-License-Identifier/d; /^# usage: /d; s/^# \{0,1\}//'
  exit 0
}
