# `cmake --install`: the programs in bin/, their manual pages, compressed, in share/man/man1/, the
# README, docs/, the copyright and the changelog in share/doc/tarvix/. Every rule belongs to the
# component "programs", the contents of the Debian package.
#
# What the rules take from the build tree is built by one target, tarvix_installation, so that
# a tree that built it installs the same as any other, whatever else it built: the run preset
# builds that target alone.
include(GNUInstallDirs)
set(tarvix_installed_targets)

# A stripping install (CPack's) also drops the sections that only name the compiler, .comment and
# .note, as Debian's own packages do (dh_strip).
function(tarvix_strip_compiler_notes program)
  if(WIN32)
    return()
  endif()
  set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>")
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"${installed}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"strip --remove-section=.comment ${installed} failed: \${failed}\")
      endif()
    endif()" COMPONENT programs)
endfunction()

foreach(program IN ITEMS tarvix tarvixck tarvix-verify tarvix-stream)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
    tarvix_strip_compiler_notes(${program})
    list(APPEND tarvix_installed_targets ${program})
  endif()
endforeach()

# tarvix-plot draws the result files; a Python program for Debian's python3-matplotlib, as the
# build writes it (src/tarvix-plot), installed beside the programs.
if(NOT WIN32)
  install(PROGRAMS ${TARVIX_PLOT_SCRIPT} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  list(APPEND tarvix_installed_targets tarvix_plot_script)
endif()

add_custom_target(tarvix_installation)
add_dependencies(tarvix_installation ${tarvix_installed_targets})

# Debian compresses manual pages and changelogs with `gzip -9n`: no name, no time stamp, so the
# same text always gives the same bytes.
find_program(TARVIX_GZIP gzip REQUIRED)
function(tarvix_gzip source destination)
  get_filename_component(directory ${destination} DIRECTORY)
  file(MAKE_DIRECTORY ${directory})
  execute_process(COMMAND ${TARVIX_GZIP} -9n -c ${source} OUTPUT_FILE ${destination}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${source} failed: ${failed}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

# The manual pages carry the project's version in their title line. The build tree keeps them
# uncompressed as well, for `man -l` and the pages' lint.
set(TARVIX_MAN_PAGES)
foreach(page IN ITEMS tarvix.1 tarvixck.1 tarvix-plot.1 tarvix-verify.1 tarvix-stream.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  tarvix_gzip(${CMAKE_BINARY_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page}.gz)
  list(APPEND TARVIX_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
if(NOT WIN32)
  install(FILES ${TARVIX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT programs)
# What a generator of the user's own is built against (tarvix --library), and the example that
# the README builds.
install(FILES ${PROJECT_SOURCE_DIR}/include/tarvix/generator.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarvix COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/examples/xorshift32.c
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT programs)
# docs/ beside the README, as in the sources, so that the README's links hold where it is
# installed.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT programs)
# Where Debian looks for them: the copyright in its machine-readable format and, tarvix being its
# own upstream, the changelog as changelog.gz.
tarvix_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
# What lintian would wrongly report about the package, each with the reason in the file.
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tarvix
          COMPONENT programs)
endif()
