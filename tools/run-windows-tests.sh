#!/usr/bin/env bash
# Cross-builds the Windows programs with MinGW-w64 and tests the ones users
# receive:
# - 32-bit (build-win32): the programs of Pilvane-<version>-win32.zip,
#   32-bit because Windows ships the Jet ODBC driver (the host planner's
#   database) for 32-bit programs only. The ZIP's contents are checked;
#   then, under the 32-bit Wine in a 32-bit prefix of their own, the test
#   programs of the same build run, and the end-to-end runs of the headless
#   tool (ODBC included, through the i386 SQLite ODBC driver) and of
#   pilvane.exe (real keys and clicks on a virtual display) use the programs
#   as unpacked from that ZIP. Where the kernel refuses i386 code, QEMU's
#   user-mode emulator is made to run it first
#   (tools/enable-i386-emulation.sh, as root).
# - 64-bit (build-win): the programs are compiled with warnings as errors,
#   for what another compiler target finds; their tests run under the
#   64-bit Wine only where i386 code cannot be run at all.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/stage-times.sh

stage "Windows: install"

# tools/run-tests.sh has installed the common packages already.
if [ -z "${PILVANE_DEPS_INSTALLED:-}" ]; then
  tools/install-deps.sh
fi
. tools/apt-packages.sh
# libsqliteodbc: the SQLite ODBC driver, which Wine's odbc32 reaches through
# the host's unixODBC (libodbc2), for the ODBC tests.
install_missing_packages g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
  wine64 wine libodbc2 libsqliteodbc dpkg-dev tcl make

runs_i386=no
if tools/kernel-runs-i386.sh || tools/enable-i386-emulation.sh; then
  runs_i386=yes
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    $sudo apt-get update -qq
  fi
  install_missing_packages wine32:i386 libodbc2:i386 libsqliteodbc:i386
fi

# The loaders by path: once wine32 is installed, "wine" picks the 32-bit one.
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64 || echo wine)
wine32=/usr/lib/wine/wine

build64=$PWD/build-win
build32=$PWD/build-win32
stage "Windows: SQLite for both targets"
tools/build-sqlite-cross.sh "$build64/deps" x86_64-w64-mingw32
tools/build-sqlite-cross.sh "$build32/deps" i686-w64-mingw32

# The ODBC drivers the tests name, by their full path: whatever the
# system's odbcinst.ini holds, unixODBC (and so Wine's odbc32) reads this
# one. $1: the folder, $2: the Debian multiarch name of the driver's
# architecture.
write_odbcinst() {
  mkdir -p "$1"
  cat >"$1/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=/usr/lib/$2/odbc/libsqlite3odbc.so
INI
}

prefixes=()
cleanup() {
  local p
  for p in "${prefixes[@]}"; do
    WINEPREFIX=$p wineserver -k >/dev/null 2>&1 || true
    rm -rf "$p"
  done
}
trap cleanup EXIT
# A throw-away prefix with one server kept for all the runs; $1: the loader.
new_prefix() {
  WINEPREFIX=$(mktemp -d /tmp/pilvane-wine-XXXXXX)
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  prefixes+=("$WINEPREFIX")
  "$1" wineboot --init >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1 || true
}

jobs=$(nproc 2>/dev/null || echo 2)
configure() { # build folder, toolchain, then options of its own
  local build=$1 toolchain=$2
  shift 2
  cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DPILVANE_BUILD_GUI=OFF -DPILVANE_BUILD_BENCH=OFF -DPILVANE_WERROR=ON \
    -DSQLite3_INCLUDE_DIR="$build/deps/include" -DSQLite3_LIBRARY="$build/deps/lib/libsqlite3.a" "$@"
}

stage "Windows: 64-bit build"
if [ "$runs_i386" = yes ]; then
  # The 32-bit run below tests what users run; this build is compiled only.
  configure "$build64" mingw-w64-x86_64.cmake -DPILVANE_BUILD_TESTS=OFF
  cmake --build "$build64" -j "$jobs"
else
  export ODBCSYSINI=$build64/odbc
  write_odbcinst "$ODBCSYSINI" "$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
  new_prefix "$wine64"
  export WINE=$wine64 WINELOADER=$wine64
  configure "$build64" mingw-w64-x86_64.cmake -DPILVANE_GTEST_SOURCE=/usr/src/googletest -DPILVANE_WINE="$wine64"
  cmake --build "$build64" -j "$jobs"
  ctest --test-dir "$build64" --output-on-failure -j "$jobs" --timeout 600
  tools/windows-end-to-end.sh "$build64"
  tools/windows-gui-end-to-end.sh "$build64"
fi

stage "Windows: 32-bit build and package"
# The 32-bit programs: built with warnings as errors, packaged, and the
# package checked as the 64-bit one's test does; run where the kernel can.
if [ "$runs_i386" = yes ]; then
  configure "$build32" mingw-w64-i686.cmake -DPILVANE_GTEST_SOURCE=/usr/src/googletest -DPILVANE_WINE="$wine32"
else
  configure "$build32" mingw-w64-i686.cmake -DPILVANE_BUILD_TESTS=OFF
fi
cmake --build "$build32" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build32/CMakeCache.txt")
zip="Pilvane-$version-win32.zip"
# Packed once: the ZIP that passed the check is the one users receive.
cmake -DCPACK=cpack -DCONFIG="$build32/CPackConfig.cmake" -DWORK="$build32/package-work" \
  -DZIP_NAME="$zip" -DWITH_WINDOWS_PROGRAM=ON \
  -DOBJDUMP=i686-w64-mingw32-objdump -DPE_FORMAT=pei-i386 -DEMULATOR= \
  -DKEEP_ZIP_IN="$build32" -P tests/packaging/CheckPackage.cmake

if [ "$runs_i386" = yes ]; then
  unpacked=$build32/unpacked
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$build32/$zip")
  export ODBCSYSINI=$build32/odbc
  write_odbcinst "$ODBCSYSINI" i386-linux-gnu
  export WINEARCH=win32 WINE=$wine32 WINELOADER=$wine32
  new_prefix "$wine32"
  stage "Windows: 32-bit tests under Wine"
  ctest --test-dir "$build32" --output-on-failure -j "$jobs" --timeout 600
  # The programs as users receive them; the test tools (the database maker,
  # the scenery generator) from the same 32-bit build.
  stage "Windows: end-to-end on the unpacked ZIP"
  PILVANE_PROGRAMS=$unpacked tools/windows-end-to-end.sh "$build32"
  stage "Windows: windows end-to-end on the unpacked ZIP"
  PILVANE_PROGRAMS=$unpacked tools/windows-gui-end-to-end.sh "$build32"
else
  echo "run-windows-tests: the 32-bit programs in $zip were built and checked, but not run: this kernel cannot run i386 code and cannot be made to (tools/enable-i386-emulation.sh); the 64-bit build's tests ran instead"
fi
echo "The package for Windows users: $build32/$zip"
