# The test programs of a Windows build tree: GoogleTest built from Debian's sources with this
# tree's tool chain, and each test program run under Wine.

set(TARVIX_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources (Debian package googletest)")
if(NOT EXISTS ${TARVIX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources not found in ${TARVIX_GOOGLETEST_SOURCE_DIR} "
                      "(Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest with the project")
# Its targets come with the names of the installed package (GTest::gtest, GTest::gtest_main).
add_subdirectory(${TARVIX_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                 SYSTEM)

set(TARVIX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH
    "The Wine prefix that the test run creates and the Windows tests run in")
option(TARVIX_WINE_PREFIX_SETUP
       "This tree's test run creates the Wine prefix (off when an enclosing build's run does)" ON)
include(${CMAKE_CURRENT_LIST_DIR}/WinePrefix.cmake)
if(NOT TARVIX_WINE)
  message(STATUS "wine not found: the Windows test programs are built, but not run")
elseif(TARVIX_WINE_PREFIX_SETUP)
  tarvix_add_wine_prefix_fixture()
endif()

# The two Windows trees may register their tests in one test run, so the names say the width.
math(EXPR windowsBits "${CMAKE_SIZEOF_VOID_P} * 8")
set(TARVIX_WINDOWS_TEST_PREFIX windows${windowsBits}.)

# A Wine start costs a second or more, so a test program runs once, all its cases in one process,
# as one test.
function(tarvix_add_wine_test name)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  if(NOT TARVIX_WINE)
    return()
  endif()
  set(testName ${TARVIX_WINDOWS_TEST_PREFIX}${name})
  add_test(NAME ${testName} COMMAND ${TARVIX_WINE} $<TARGET_FILE:${name}>)
  set_tests_properties(${testName} PROPERTIES
    ENVIRONMENT "${TARVIX_WINE_ENVIRONMENT}"
    FIXTURES_REQUIRED wine_prefix
    LABELS "windows;${ARG_LABELS}"
    TIMEOUT 600
    COST 15)
endfunction()
