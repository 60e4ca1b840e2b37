#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64, twice:
# - 64-bit (build-win): the core, the programs and the core tests, which
#   run under Wine in a throw-away Wine prefix, with end-to-end runs of the
#   headless tool and of pilvane.exe (real keys and clicks on a virtual
#   display);
# - 32-bit (build-win32): the programs users receive, as
#   Pilvane-<version>-win32.zip, whose contents are checked. 32-bit because
#   Windows ships the Jet ODBC driver (the host planner's database) for
#   32-bit programs only. They are not run: Wine runs 32-bit programs only
#   with its i386 part (wine32), which needs a system that runs i386 code.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
. tools/apt-packages.sh
# libsqliteodbc: the SQLite ODBC driver, which Wine's odbc32 reaches through
# the host's unixODBC (libodbc2), for the ODBC tests.
install_missing_packages g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
  wine64 wine libodbc2 libsqliteodbc dpkg-dev tcl make

build64=$PWD/build-win
build32=$PWD/build-win32
tools/build-sqlite-mingw.sh "$build64/deps" x86_64-w64-mingw32
tools/build-sqlite-mingw.sh "$build32/deps" i686-w64-mingw32

# The ODBC drivers the tests name, by their full path: whatever the
# system's odbcinst.ini holds, unixODBC (and so Wine's odbc32) reads this one.
export ODBCSYSINI=$build64/odbc
mkdir -p "$ODBCSYSINI"
cat >"$ODBCSYSINI/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/odbc/libsqlite3odbc.so
INI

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
configure() { # build folder, toolchain, then options of its own
  local build=$1 toolchain=$2
  shift 2
  cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DPILVANE_BUILD_GUI=OFF -DPILVANE_BUILD_BENCH=OFF -DPILVANE_WERROR=ON \
    -DSQLite3_INCLUDE_DIR="$build/deps/include" -DSQLite3_LIBRARY="$build/deps/lib/libsqlite3.a" "$@"
}

configure "$build64" mingw-w64-x86_64.cmake -DPILVANE_GTEST_SOURCE=/usr/src/googletest
cmake --build "$build64" -j "$jobs"
ctest --test-dir "$build64" --output-on-failure -j "$jobs" --timeout 600
tools/windows-end-to-end.sh "$build64"
tools/windows-gui-end-to-end.sh "$build64"

# The 32-bit programs: built with warnings as errors, packaged, and the
# package checked as the 64-bit one's test does, short of running them.
configure "$build32" mingw-w64-i686.cmake -DPILVANE_BUILD_TESTS=OFF
cmake --build "$build32" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build32/CMakeCache.txt")
cmake -DCPACK=cpack -DCONFIG="$build32/CPackConfig.cmake" -DWORK="$build32/package-work" \
  -DZIP_NAME="Pilvane-$version-win32.zip" -DWITH_WINDOWS_PROGRAM=ON \
  -DOBJDUMP=i686-w64-mingw32-objdump -DPE_FORMAT=pei-i386 -DEMULATOR= \
  -P tests/packaging/CheckPackage.cmake
cmake --build "$build32" --target package
echo "The package for Windows users: $build32/Pilvane-$version-win32.zip"
