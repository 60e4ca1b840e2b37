# Cross-compiles Windows 32-bit (x86) programs with Debian's MinGW-w64: the
# programs users receive are 32-bit, because Windows ships the Jet ODBC
# driver (the host planner's database) for 32-bit programs only. Running
# them under Wine needs wine32, which needs a kernel that runs i386 code.
set(PILVANE_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/i686-sse2.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
