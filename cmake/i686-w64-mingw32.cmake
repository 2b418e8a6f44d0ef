# 32-bit Windows on x86 (tarvixck.exe), with Debian's mingw-w64 cross compilers.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TARVIX_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
