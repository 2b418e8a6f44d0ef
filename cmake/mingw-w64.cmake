# What the two mingw-w64 tool chains share. The including file names the target triplet in
# TARVIX_MINGW_TRIPLET and the processor in CMAKE_SYSTEM_PROCESSOR.
#
# The -posix compilers are used because their C++ run time has std::thread, std::mutex and
# friends, which GoogleTest needs. Everything is linked statically, the C++ and GCC run times and
# the POSIX-threads library included, so that an .exe needs nothing on a plain Windows beyond the
# system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TARVIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARVIX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
