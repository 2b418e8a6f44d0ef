# Packages made by CPack in a build tree:
#   cpack -G DEB   tarvix_<version>_amd64.deb: everything `cmake --install` installs, under /usr,
#                  its dependencies found by dpkg-shlibdeps (the release build's is the one to
#                  ship);
#   cpack -G ZIP   tarvix-<version>-windows.zip: tarvix.exe, tarvixck.exe, tarvix-verify.exe,
#                  tarvix-stream.exe, the manual pages of the last two in man/ and the README,
#                  from a tree that builds the Windows programs (TARVIX_WINDOWS_BUILDS).
# The per-generator choices are in cpack_options.cmake, which CPack reads when it runs.
set(CPACK_PACKAGE_NAME tarvix)
set(CPACK_PACKAGE_VENDOR "tarvix developers")
set(CPACK_PACKAGE_CONTACT "tarvix developers <tarvix@example.org>")
# Debian's limits: a summary of at most 80 characters, description lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "benchmark of random-number generators and the x86 hardware RNG instruction")
set(CPACK_PACKAGE_DESCRIPTION
    "tarvix measures how fast software generators and the processor's hardware\n"
    "random-number and seed instructions fill memory, with one or several threads:\n"
    "multiply-with-carry, a congruential generator and the Mersenne Twister, and\n"
    "for comparison the system's random source, ChaCha20, AES-128-CTR,\n"
    "xoshiro256** and PCG64. It writes the raw values to files for test batteries\n"
    "such as dieharder, and every run's figures to JSON or CSV files.\n"
    "\n"
    "tarvixck tells whether the processor supports the hardware instruction.\n"
    "tarvix-plot draws the rate against the thread count from the result files.\n"
    "tarvix-verify proves that the files are the recorded streams of their\n"
    "generators and tests their bytes as rngtest (FIPS 140-2) and ent do.\n"
    "tarvix-stream writes one generator's bytes to standard output without end,\n"
    "for test batteries that read a pipe, such as dieharder -g 200.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tarvix-plot, the one part that needs them; the programs run without.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-matplotlib")
# tarvixck is a 32-bit program. Searched first, the 32-bit libraries of g++-multilib
# (libc6-i386, lib32stdc++6, ...) are what it needs on an amd64 system; without this,
# dpkg-shlibdeps may take the i386 architecture's libraries, whose packages share the names of the
# amd64 ones, and the package would not depend on any 32-bit library.
if(TARVIX_BUILD_TARVIXCK AND NOT WIN32)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/lib32)
endif()

# The Windows programs come from the nested Windows build trees. They are no part of a plain
# `cmake --install`; only the ZIP package asks for their component.
if(TARVIX_WINDOWS_BUILDS_ENABLED)
  tarvix_windows_programs(windowsProgram windowsChecker)
  tarvix_windows_tools(windowsVerifier windowsStreamer)
  install(PROGRAMS ${windowsProgram} ${windowsChecker} ${windowsVerifier} ${windowsStreamer}
          DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_BINARY_DIR}/man/tarvix-verify.1 ${CMAKE_BINARY_DIR}/man/tarvix-stream.1
          DESTINATION man COMPONENT windows EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT windows EXCLUDE_FROM_ALL)
  # A generator's DLL of one's own is built against the header, as the README's example is.
  install(FILES ${PROJECT_SOURCE_DIR}/include/tarvix/generator.h DESTINATION include/tarvix
          COMPONENT windows EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/xorshift32.c DESTINATION examples
          COMPONENT windows EXCLUDE_FROM_ALL)
endif()

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake)
include(CPack)
