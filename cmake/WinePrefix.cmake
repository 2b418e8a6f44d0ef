# The private Wine prefix in which the Windows programs and test programs run.
#
# A test run creates one prefix, before the first test that needs it, and removes it after the
# last: the test fixture "wine_prefix". Every test that starts a Windows program requires the
# fixture and runs with TARVIX_WINE_ENVIRONMENT. Creating a prefix costs several seconds, so all
# tests of a run share the one prefix.

find_program(TARVIX_WINE wine)
find_program(TARVIX_WINESERVER wineserver)

# The environment of every Windows program under test: the private prefix, and no Wine debug
# output mixed into the program's output.
set(TARVIX_WINE_ENVIRONMENT "WINEPREFIX=${TARVIX_WINE_PREFIX};WINEDEBUG=-all")

function(tarvix_add_wine_prefix_fixture)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/scripts/wine_prefix.cmake)
  set(arguments -DPREFIX=${TARVIX_WINE_PREFIX} -DWINE=${TARVIX_WINE}
                -DWINESERVER=${TARVIX_WINESERVER})
  add_test(NAME wine_prefix_setup COMMAND ${CMAKE_COMMAND} ${arguments} -DACTION=create -P ${script})
  add_test(NAME wine_prefix_cleanup COMMAND ${CMAKE_COMMAND} ${arguments} -DACTION=remove
                                            -P ${script})
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix LABELS windows)
  set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS windows)
endfunction()
