#!/usr/bin/env bash
# Cross-builds the core, pilvane-cli, pilvane-hostdb and the core tests as
# Windows programs with MinGW-w64, then runs the tests and a few end-to-end
# runs of the headless tool under Wine, in a throw-away Wine prefix, and
# leaves the ZIP for Windows users in build-win.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
. tools/apt-packages.sh
install_missing_packages g++-mingw-w64-x86-64-posix wine64 wine dpkg-dev tcl make

deps=$PWD/build-win/deps
tools/build-sqlite-mingw.sh "$deps"

WINEPREFIX=$(mktemp -d /tmp/pilvane-wine-XXXXXX)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot --init >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 || true # keep one server for all the runs

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-win -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DPILVANE_BUILD_GUI=OFF -DPILVANE_BUILD_BENCH=OFF -DPILVANE_WERROR=ON \
  -DSQLite3_INCLUDE_DIR="$deps/include" -DSQLite3_LIBRARY="$deps/lib/libsqlite3.a" \
  -DPILVANE_GTEST_SOURCE=/usr/src/googletest
cmake --build build-win -j "$jobs"
ctest --test-dir build-win --output-on-failure -j "$jobs" --timeout 600
# The package_zip test above checked a fresh copy of this archive.
cmake --build build-win --target package

tools/windows-end-to-end.sh build-win
tools/windows-gui-end-to-end.sh build-win
