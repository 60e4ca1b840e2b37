# Builds the Windows ZIP into WORK and checks what a user gets: exactly the
# programs and README.txt flat at the top, programs of the build's machine
# type (PE_FORMAT as OBJDUMP names it: pei-i386 for the 32-bit package), a
# CRLF read-me that names kvfdb.mdb, and programs that run from the unpacked
# folder (no DLLs needed) when an EMULATOR is given. With KEEP_ZIP_IN, the
# checked ZIP is copied into that folder.
# The work folder is kept when a check fails.
cmake_minimum_required(VERSION 3.22)

function(fail text)
  message(FATAL_ERROR "${text}\n(work folder kept: ${WORK})")
endfunction()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("${what} failed (${status}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/out" "${WORK}/unpacked")

run("cpack" "${CPACK}" --config "${CONFIG}" -B "${WORK}/out")
set(zip "${WORK}/out/${ZIP_NAME}")
if(NOT EXISTS "${zip}")
  file(GLOB made RELATIVE "${WORK}/out" "${WORK}/out/*.zip")
  fail("cpack made no ${ZIP_NAME}, but: ${made}")
endif()

set(expected README.txt pilvane-cli.exe pilvane-hostdb.exe)
if(WITH_WINDOWS_PROGRAM)
  list(APPEND expected pilvane.exe)
endif()
list(SORT expected)
run("listing the archive" "${CMAKE_COMMAND}" -E tar tf "${zip}")
string(STRIP "${out}" names)
string(REPLACE "\n" ";" names "${names}")
list(SORT names)
if(NOT names STREQUAL expected)
  fail("${ZIP_NAME} holds [${names}], expected [${expected}]")
endif()

run("unpacking" "${CMAKE_COMMAND}" -E chdir "${WORK}/unpacked" "${CMAKE_COMMAND}" -E tar xf "${zip}")
# file(READ) drops carriage returns, so the line ends are checked on bytes.
file(READ "${WORK}/unpacked/README.txt" hex HEX)
string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
string(REPLACE "0d 0a " "" bare "${bytes}")
if(bytes STREQUAL "" OR bare MATCHES "(^| )(0d|0a) " OR NOT bytes MATCHES "0d 0a $")
  fail("README.txt does not have CRLF line ends throughout")
endif()
file(READ "${WORK}/unpacked/README.txt" readme)
if(NOT readme MATCHES "kvfdb\\.mdb")
  fail("README.txt does not mention kvfdb.mdb")
endif()

foreach(program IN LISTS expected)
  if(program MATCHES "\\.exe$")
    run("objdump -f ${program}" "${OBJDUMP}" -f "${WORK}/unpacked/${program}")
    if(NOT out MATCHES "file format ${PE_FORMAT}\n")
      fail("${program} is not ${PE_FORMAT}:\n${out}")
    endif()
  endif()
endforeach()

if(KEEP_ZIP_IN)
  file(COPY "${zip}" DESTINATION "${KEEP_ZIP_IN}")
endif()

if(NOT EMULATOR)
  message(STATUS "${ZIP_NAME}: contents checked; its programs are not run here")
  file(REMOVE_RECURSE "${WORK}")
  return()
endif()

# Run from the unpacked folder, as a user would beside the database.
set(in_folder "${CMAKE_COMMAND}" -E chdir "${WORK}/unpacked" ${EMULATOR})
run("pilvane-cli.exe --help" ${in_folder} ./pilvane-cli.exe --help)
if(NOT out MATCHES "Usage:.*pilvane-cli scan .*pilvane-cli clear .*pilvane-cli import-fmc ")
  fail("pilvane-cli.exe --help printed no usage:\n${out}")
endif()
run("pilvane-hostdb.exe create" ${in_folder} ./pilvane-hostdb.exe create kvfdb.mdb)
if(NOT EXISTS "${WORK}/unpacked/kvfdb.mdb")
  fail("pilvane-hostdb.exe made no kvfdb.mdb")
endif()

file(REMOVE_RECURSE "${WORK}")
