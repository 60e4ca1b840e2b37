# The Windows programs as one ZIP, the way Windows users receive a tool:
# `cpack` in the build folder (or the package target) writes
# Pilvane-<version>-win32.zip from the 32-bit build, the one users receive
# (win64 from the 64-bit build the tests run in), with the programs and
# README.txt flat at the top, to be unzipped beside kvfdb.mdb.
# Included at the end of the top-level list file, so every program target
# exists by now, wherever it was defined.

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(PILVANE_PACKAGE_ARCH win64)
else()
  set(PILVANE_PACKAGE_ARCH win32)
endif()

set(PILVANE_PACKAGE_PROGRAMS pilvane-cli pilvane-hostdb)
set(PILVANE_README_WINDOWS_PROGRAM "")
if(TARGET pilvane)
  list(PREPEND PILVANE_PACKAGE_PROGRAMS pilvane)
  set(PILVANE_README_WINDOWS_PROGRAM
"pilvane.exe
    The program itself, with its windows: pick scenery files or whole
    folders (Add Dir), load or save a list of them, press Scan and watch
    the counters. It also empties the navaid table and imports the FMC
    data of Flight Simulator.

")
endif()
install(TARGETS ${PILVANE_PACKAGE_PROGRAMS} RUNTIME DESTINATION .)

# Users open the read-me in Notepad, hence CRLF whatever the build host uses.
# The line ends are set in a second pass: the first one's substitutions
# bring lines of their own, which NEWLINE_STYLE would leave alone.
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${CMAKE_BINARY_DIR}/packaging/README.txt.lf @ONLY)
configure_file(${CMAKE_BINARY_DIR}/packaging/README.txt.lf
  ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE WIN32)
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Pilvane)
set(CPACK_PACKAGE_VENDOR Pilvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME ${PILVANE_PACKAGE_ARCH})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
# Flat: unzipping into the host planner's folder puts the programs beside
# the database, where they look for it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# The Release programs carry no debug information; only the symbol tables go.
set(CPACK_STRIP_FILES ON)
include(CPack)
