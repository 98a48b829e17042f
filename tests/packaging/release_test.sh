#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/release makes every artefact and its own checks of them pass
# (lintian, the packages' control files and programs, the zips, the sums);
# the native package's build ran its fast tests. The other release tests
# take its artefacts from DIR.
#   release_test.sh SOURCE_DIR DIR
set -uo pipefail
source_dir=$1
dir=$2
native=$(dpkg --print-architecture)
architectures=$native
for arch in arm64 armhf; do
  case $arch in
    arm64) cxx=aarch64-linux-gnu-g++ ;;
    armhf) cxx=arm-linux-gnueabihf-g++ ;;
  esac
  [ "$arch" = "$native" ] || ! command -v "$cxx" >/dev/null || architectures+=" $arch"
done
rm -rf "$dir"
mkdir -p "$dir"
if ! timeout 1100 "$source_dir/scripts/release" --architectures "$architectures" --dist "$dir/dist" \
  --work "$dir/work" </dev/null; then
  echo "FAIL: scripts/release failed"
  exit 1
fi
log=$dir/work/dpkg-buildpackage-a$native.log
grep -q '100% tests passed' "$log" || { echo "FAIL: the package build ran no tests (see $log)"; exit 1; }
echo "release: $architectures made and checked"
