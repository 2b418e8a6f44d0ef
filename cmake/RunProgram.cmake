# `cmake --workflow --preset run`: the release program with its default settings, in a directory
# of its own where its output files appear. The run is a CTest test so that a workflow can start
# it; it exists also when BUILD_TESTING is off, since the lean run tree builds nothing else and
# needs neither GoogleTest nor Google Benchmark.
if(WIN32 OR NOT TARGET tarvix)
  return()
endif()

enable_testing()
set(TARVIX_RUN_DIRECTORY ${CMAKE_BINARY_DIR}/run)
file(MAKE_DIRECTORY ${TARVIX_RUN_DIRECTORY})
add_test(NAME tarvix_default_run COMMAND tarvix WORKING_DIRECTORY ${TARVIX_RUN_DIRECTORY})
set_tests_properties(tarvix_default_run PROPERTIES LABELS run)
