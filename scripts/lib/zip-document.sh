# SPDX-License-Identifier: MIT
# Sourced by the scripts: the plain-text document of the DOS or the Windows
# zip, made from the one source packaging/readme.txt, so that what both
# programs share is written once. In the source a line "@dos", "@windows"
# or "@both" says for whom the lines after it are; @VERSION@ is the
# version and @RUN@ the command as that platform's user types it.
#   zip_document dos|windows VERSION SOURCE   the text, with LF line ends
zip_document() {
  local platform=$1 version=$2 source=$3 run
  case $platform in
    dos) run=HUECOAT ;;
    windows) run=huecoat ;;
    *) echo "zip_document: no platform $platform" >&2; return 1 ;;
  esac
  awk -v platform="$platform" -v version="$version" -v run="$run" '
    /^@(dos|windows|both)$/ { audience = substr($0, 2); next }
    /^@/ { print "zip_document: unknown marker " $0 > "/dev/stderr"; failed = 1; exit 1 }
    audience == "" { print "zip_document: no audience before line " NR > "/dev/stderr"; failed = 1; exit 1 }
    audience == "both" || audience == platform {
      gsub(/@VERSION@/, version)
      gsub(/@RUN@/, run)
      print
    }
    END { exit failed }
  ' "$source"
}
