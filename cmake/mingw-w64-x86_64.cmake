# Cross-compiles Windows x86-64 programs with Debian's MinGW-w64: the build
# whose tests run under Wine.
set(PILVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
