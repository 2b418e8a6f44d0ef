# cmake -DACTION=create|remove -DPREFIX=<dir> -DWINE=<wine> -DWINESERVER=<wineserver> -P this
#
# create: a fresh Wine prefix at PREFIX (whatever an interrupted run left there goes first), set
# to Windows 10, the system the programs meet today. remove: ends the prefix's Wine server and
# deletes the prefix.
foreach(variable ACTION PREFIX WINE WINESERVER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "wine_prefix.cmake needs -D${variable}=...")
  endif()
endforeach()

set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
# Neither Mono nor Gecko: the programs need no .NET and no HTML engine, and without this wineboot
# spends seconds looking for them.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' failed: ${result}")
  endif()
endfunction()

if(EXISTS "${PREFIX}")
  # A server still running on the old prefix would hand its registry to the new one.
  execute_process(COMMAND ${WINESERVER} -k ERROR_QUIET)
  file(REMOVE_RECURSE "${PREFIX}")
endif()

if(ACTION STREQUAL "create")
  run(${WINE} wineboot -i)
  run(${WINE} winecfg /v win10)
  message(STATUS "Wine prefix ready: ${PREFIX}")
elseif(NOT ACTION STREQUAL "remove")
  message(FATAL_ERROR "unknown ACTION '${ACTION}'")
endif()
