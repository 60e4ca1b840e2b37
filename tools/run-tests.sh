#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then
# builds the core and its tests again with AddressSanitizer and UBSan and
# runs the core tests and the replay of the kept fuzz inputs there; runs the
# core tests that scan under ThreadSanitizer; where i386 code cannot run
# (so the Windows stage cannot run the 32-bit suite), builds them once more
# as static 32-bit x86 programs and runs them under qemu-i386, for the
# floating point of the 32-bit Windows programs; last,
# when clang can link libFuzzer, fuzzes every input reader for a short,
# bounded time (PILVANE_FUZZ_SECONDS, default 60) in a clang build; and at
# the end cross-builds the Windows programs and runs their tests under Wine
# (tools/run-windows-tests.sh). Warnings fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/stage-times.sh

stage "install"
tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

stage "build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPILVANE_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

stage "AddressSanitizer and UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DPILVANE_BUILD_BENCH=OFF -DPILVANE_BUILD_GUI=OFF -DPILVANE_WERROR=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L '^(core|fuzz-replay)$' --timeout 600

# The scan reads its files ahead on a second thread: the core tests that run
# scans, the read-ahead's stress case among them, under ThreadSanitizer.
stage "ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPILVANE_BUILD_BENCH=OFF -DPILVANE_BUILD_GUI=OFF -DPILVANE_WERROR=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build build-tsan -j "$jobs" --target pilvane_core_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L core -R '^(ScanRunTest|ReadAheadTest|ScanFileResultsTest)\.' \
  --timeout 600

# 32-bit x86, as the Windows programs users receive are. Where i386 code
# runs (natively, or through QEMU's user-mode emulator, which
# tools/enable-i386-emulation.sh sets up as root), the Windows stage below
# runs the 32-bit Windows build's whole suite, the same core tests on the
# very target; a static 32-bit Linux build under qemu-i386 would test the
# same thing again. Only where i386 code cannot run does that build stand in.
if tools/kernel-runs-i386.sh || tools/enable-i386-emulation.sh; then
  echo "run-tests: i386 code runs here; the 32-bit Windows suite below checks the 32-bit arithmetic"
else
  stage "32-bit x86 under qemu-i386"
  tools/build-sqlite-cross.sh build-i686/deps i686-linux-gnu
  cmake -S . -B build-i686 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
    -DPILVANE_BUILD_GUI=OFF -DPILVANE_BUILD_BENCH=OFF -DPILVANE_WERROR=ON -DPILVANE_GTEST_SOURCE=/usr/src/googletest \
    -DSQLite3_INCLUDE_DIR="$PWD/build-i686/deps/include" -DSQLite3_LIBRARY="$PWD/build-i686/deps/lib/libsqlite3.a"
  cmake --build build-i686 -j "$jobs"
  ctest --test-dir build-i686 --output-on-failure -j "$jobs" -L core --timeout 600
fi

if echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer -o /dev/null - >/dev/null 2>&1; then
  stage "fuzz"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPILVANE_FUZZ=ON -DPILVANE_WERROR=ON -DPILVANE_BUILD_TESTS=OFF -DPILVANE_BUILD_BENCH=OFF -DPILVANE_BUILD_GUI=OFF \
    -DPILVANE_FUZZ_SECONDS="${PILVANE_FUZZ_SECONDS:-60}"
  cmake --build build-fuzz -j "$jobs"
  ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L 'fuzz-(run|replay)' --timeout 900
else
  echo "run-tests: clang cannot link libFuzzer here; the fuzz runs are left out"
fi

# Everything install-deps.sh installs is there by now.
PILVANE_DEPS_INSTALLED=1 tools/run-windows-tests.sh
stage "done"
