# `cmake --install`: the programs in bin/, their manual pages in share/man/man1/, the README and
# docs/ in share/doc/tarvix/. Every rule belongs to the component "programs", the contents of the
# Debian package.
include(GNUInstallDirs)

foreach(program IN ITEMS tarvix tarvixck)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()

# Programs written as scripts, installed beside the two programs: list their sources here.
set(tarvix_installed_scripts)
# tarvix-plot draws the result files; a Python program for Debian's python3-matplotlib.
if(NOT WIN32)
  list(APPEND tarvix_installed_scripts ${PROJECT_SOURCE_DIR}/src/tarvix-plot/tarvix-plot)
endif()
foreach(script IN LISTS tarvix_installed_scripts)
  install(PROGRAMS ${script} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
endforeach()

# The manual pages carry the project's version in their title line.
set(TARVIX_MAN_PAGES)
foreach(page IN ITEMS tarvix.1 tarvixck.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND TARVIX_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page})
endforeach()
if(NOT WIN32)
  install(FILES ${TARVIX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT programs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT programs)
