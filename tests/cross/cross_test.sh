#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the program and its fast tests for one target and runs the
# tests there under qemu-user, the program under test started through qemu
# too. Warnings are errors, as in the native build. The target's C library
# is the one of dpkg's foreign architecture, in the places where the target
# looks for it (qemu's -L prefix is not used: a fork under it hangs); the
# C++ library is linked in.
#   cross_test.sh SOURCE_DIR BUILD_DIR TRIPLET CXX QEMU
set -euo pipefail
source_dir=$1
build=$2
triplet=$3
cxx=$4
qemu=$5
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8

cmake -S "$source_dir" -B "$build" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="${triplet%%-*}" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CROSSCOMPILING_EMULATOR="$qemu" \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O2 -DCMAKE_EXE_LINKER_FLAGS="-static-libstdc++ -static-libgcc" \
  -DHUECOAT_WERROR=ON -DHUECOAT_DOS=OFF -DHUECOAT_WIN32=OFF \
  -DHUECOAT_TESTS=ON -DHUECOAT_TEST_SET=fast -DHUECOAT_GTEST_SOURCE=/usr/src/googletest >"$build.log" 2>&1 ||
  { cat "$build.log"; exit 1; }
cmake --build "$build" -j"$jobs" --target unit_tests platform_tests e2e_tests >>"$build.log" 2>&1 ||
  { tail -n 60 "$build.log"; exit 1; }
machine=$(readelf -h "$build/huecoat" | sed -n 's/^ *Machine: *//p')
echo "huecoat for $triplet: $machine"
ctest --test-dir "$build" -j"$jobs" --timeout 300 --output-on-failure --no-tests=error
