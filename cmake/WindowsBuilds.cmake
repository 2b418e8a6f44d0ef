# The Windows programs, built by the Linux build: tarvix.exe, tarvix-verify.exe and
# tarvix-stream.exe in the build tree "windows" (x86_64-w64-mingw32) and tarvixck.exe in
# "windows32" (i686-w64-mingw32), each a nested build of
# this same source tree with its mingw-w64 tool chain. Their test programs run under Wine in the
# same test run as the Linux tests, and tests/windows checks the built programs from the Linux
# side.
#
# TARVIX_WINDOWS_BUILDS: AUTO builds them when mingw-w64 and Wine are installed and says plainly
# that it skipped them when not; ON requires the tools; OFF leaves them out.

set(TARVIX_WINDOWS_BUILDS OFF CACHE STRING
    "Build the Windows programs with mingw-w64 and test them under Wine: AUTO, ON or OFF")
set_property(CACHE TARVIX_WINDOWS_BUILDS PROPERTY STRINGS AUTO ON OFF)
set(TARVIX_WINDOWS_BUILDS_ENABLED OFF)
if(TARVIX_WINDOWS_BUILDS STREQUAL "OFF")
  return()
endif()

set(TARVIX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
include(${CMAKE_CURRENT_LIST_DIR}/WinePrefix.cmake)
find_program(TARVIX_MINGW64_CXX x86_64-w64-mingw32-g++-posix)
find_program(TARVIX_MINGW32_CXX i686-w64-mingw32-g++-posix)
# Debian's wine runs 32-bit programs with the loader of wine32 (i386).
find_program(TARVIX_WINE32_LOADER wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
set(TARVIX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources (Debian package googletest), built into the Windows trees")

set(missing)
foreach(tool TARVIX_MINGW64_CXX:x86_64-w64-mingw32-g++-posix
             TARVIX_MINGW32_CXX:i686-w64-mingw32-g++-posix TARVIX_WINE:wine
             TARVIX_WINESERVER:wineserver TARVIX_WINE32_LOADER:/usr/lib/wine/wine)
  string(REPLACE ":" ";" tool ${tool})
  list(GET tool 0 variable)
  list(GET tool 1 program)
  if(NOT ${variable})
    list(APPEND missing ${program})
  endif()
endforeach()
if(NOT EXISTS ${TARVIX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  list(APPEND missing ${TARVIX_GOOGLETEST_SOURCE_DIR})
endif()
if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  string(CONCAT skipped "Windows build skipped: mingw-w64 or Wine not found (no ${missing}). "
                        "Install mingw-w64, g++-mingw-w64-x86-64-posix, g++-mingw-w64-i686-posix, "
                        "googletest, wine, wine64 and wine32:i386 to build and test the Windows "
                        "programs.")
  if(TARVIX_WINDOWS_BUILDS STREQUAL "ON")
    message(FATAL_ERROR "${skipped}")
  endif()
  message(WARNING "${skipped}")
  if(BUILD_TESTING)
    # Shows in the test summary as a skipped test, so the run says what it left out.
    add_test(NAME windows_builds COMMAND ${CMAKE_COMMAND} -E echo "${skipped}")
    set_tests_properties(windows_builds PROPERTIES SKIP_REGULAR_EXPRESSION "Windows build skipped"
                                                   LABELS windows)
  endif()
  return()
endif()
set(TARVIX_WINDOWS_BUILDS_ENABLED ON)
message(STATUS "Windows builds: ${CMAKE_BINARY_DIR}/windows and ${CMAKE_BINARY_DIR}/windows32")

include(ExternalProject)

# tarvix_add_windows_build(NAME TOOLCHAIN PROGRAM...): the nested build tree
# ${CMAKE_BINARY_DIR}/NAME, rebuilt with every build of this tree; its programs are
# bin/PROGRAM.exe there.
function(tarvix_add_windows_build name toolchain)
  set(binaryDir ${CMAKE_BINARY_DIR}/${name})
  list(TRANSFORM ARGN PREPEND ${binaryDir}/bin/ OUTPUT_VARIABLE programs)
  list(TRANSFORM programs APPEND .exe)
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${binaryDir}
    PREFIX ${CMAKE_BINARY_DIR}/external/${name}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DTARVIX_WARNINGS_AS_ERRORS=${TARVIX_WARNINGS_AS_ERRORS}
      -DBUILD_TESTING=${BUILD_TESTING}
      -DTARVIX_GOOGLETEST_SOURCE_DIR=${TARVIX_GOOGLETEST_SOURCE_DIR}
      -DTARVIX_WINE_PREFIX=${TARVIX_WINE_PREFIX}
      -DTARVIX_WINE_PREFIX_SETUP=OFF
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${programs}
    INSTALL_COMMAND ""
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)
  if(BUILD_TESTING)
    # The nested tree's tests belong to this tree's test run.
    file(WRITE ${CMAKE_BINARY_DIR}/external/${name}-tests.cmake "subdirs(\"${binaryDir}\")\n")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
                 ${CMAKE_BINARY_DIR}/external/${name}-tests.cmake)
  endif()
endfunction()

tarvix_add_windows_build(windows x86_64-w64-mingw32 tarvix tarvix-verify tarvix-stream)
tarvix_add_windows_build(windows32 i686-w64-mingw32 tarvixck)

# tarvix_windows_programs(PROGRAM CHECKER): sets the variables PROGRAM and CHECKER to the paths of
# tarvix.exe and tarvixck.exe, each in bin/ of its nested build tree.
function(tarvix_windows_programs programVariable checkerVariable)
  ExternalProject_Get_Property(windows binary_dir)
  set(${programVariable} ${binary_dir}/bin/tarvix.exe PARENT_SCOPE)
  ExternalProject_Get_Property(windows32 binary_dir)
  set(${checkerVariable} ${binary_dir}/bin/tarvixck.exe PARENT_SCOPE)
endfunction()

# tarvix_windows_tools(VERIFIER STREAMER): sets the variables VERIFIER and STREAMER to the paths of
# tarvix-verify.exe and tarvix-stream.exe in bin/ of the 64-bit tree.
function(tarvix_windows_tools verifierVariable streamerVariable)
  ExternalProject_Get_Property(windows binary_dir)
  set(${verifierVariable} ${binary_dir}/bin/tarvix-verify.exe PARENT_SCOPE)
  set(${streamerVariable} ${binary_dir}/bin/tarvix-stream.exe PARENT_SCOPE)
endfunction()

if(BUILD_TESTING)
  tarvix_add_wine_prefix_fixture()
endif()
