# What both MinGW-w64 toolchain files share; they set PILVANE_MINGW_TRIPLE
# and CMAKE_SYSTEM_PROCESSOR first. Debian's posix-thread compilers; the
# programs are linked statically so they run without DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${PILVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PILVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PILVANE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PILVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The Wine loader the tests run under: "wine" picks the 32-bit loader once
# wine32 is installed, so the 64-bit build can name the 64-bit one.
if(NOT PILVANE_WINE)
  set(PILVANE_WINE wine)
endif()
# Through a starter that tries again when Wine fails to start a program.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-start.sh ${PILVANE_WINE})
