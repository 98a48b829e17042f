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
# The package's clean takes away all that its builds made: the tree it
# built in then holds the files of the source package alone (and the git
# files, which the source package leaves out).
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
tree=$dir/work/huecoat-$version
(cd "$tree" && debian/rules clean) >"$dir/clean.log" 2>&1 ||
  { echo "FAIL: debian/rules clean failed:"; cat "$dir/clean.log"; exit 1; }
left=$(comm -13 <(tar -tf "$dir/dist/huecoat_$version.tar.xz" | sed 's|^[^/]*/||; s|/$||' | sort) \
  <(cd "$tree" && find . -mindepth 1 ! -name .huecoat-release ! -name '.git*' -printf '%P\n' | sort))
[ -z "$left" ] || { echo "FAIL: left in the tree after debian/rules clean: $left"; exit 1; }
echo "release: $architectures made and checked"
