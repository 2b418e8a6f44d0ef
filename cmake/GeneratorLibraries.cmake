# The libraries behind the generators of --more-generators, all from Debian's packages; nothing is
# downloaded. Defines:
#   tarvix::pcg        pcg-cpp's headers (libpcg-cpp-dev), for every build
#   tarvix::sodium     libsodium (libsodium-dev), for the Linux build
#   OpenSSL::Crypto    OpenSSL's libcrypto (libssl-dev), for the Linux build
#   TARVIX_CIPHER_GENERATORS  ON where the two cipher libraries exist. Debian has neither for
#                      mingw-w64, so the Windows programs are built without the ChaCha20 and
#                      AES-128-CTR runs (the README lists them).
# A library that the build needs and does not find stops the configuration and names the package.

# pcg-cpp is a set of headers that do not depend on the system, so the Windows builds use Debian's
# too: from a directory of their own in the build tree that links to them, rather than from
# /usr/include, whose other headers belong to the Linux system.
find_path(TARVIX_PCG_INCLUDE_DIR pcg_random.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          DOC "Directory of pcg-cpp's pcg_random.hpp (Debian package libpcg-cpp-dev)")
if(NOT TARVIX_PCG_INCLUDE_DIR)
  message(FATAL_ERROR "pcg-cpp not found (no pcg_random.hpp): install libpcg-cpp-dev, or set "
                      "TARVIX_PCG_INCLUDE_DIR to the directory that holds pcg_random.hpp.")
endif()
add_library(tarvix::pcg INTERFACE IMPORTED)
if(WIN32)
  set(pcgLinks ${CMAKE_BINARY_DIR}/pcg-include)
  file(MAKE_DIRECTORY ${pcgLinks})
  foreach(header pcg_random.hpp pcg_extras.hpp pcg_uint128.hpp)
    file(CREATE_LINK ${TARVIX_PCG_INCLUDE_DIR}/${header} ${pcgLinks}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(tarvix::pcg SYSTEM INTERFACE ${pcgLinks})
else()
  target_include_directories(tarvix::pcg SYSTEM INTERFACE ${TARVIX_PCG_INCLUDE_DIR})
endif()

if(WIN32)
  set(TARVIX_CIPHER_GENERATORS OFF)
  return()
endif()
set(TARVIX_CIPHER_GENERATORS ON)

find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(TARVIX_SODIUM QUIET IMPORTED_TARGET GLOBAL libsodium)
endif()
if(NOT TARVIX_SODIUM_FOUND)
  message(FATAL_ERROR "libsodium not found through pkg-config: install libsodium-dev (and "
                      "pkg-config). The ChaCha20 generator is built on it.")
endif()
add_library(tarvix::sodium ALIAS PkgConfig::TARVIX_SODIUM)

find_package(OpenSSL 3.0 COMPONENTS Crypto)
if(NOT OpenSSL_FOUND OR NOT TARGET OpenSSL::Crypto)
  message(FATAL_ERROR "OpenSSL's libcrypto (3.0 or later) not found: install libssl-dev. The "
                      "AES-128-CTR generator is built on it.")
endif()
