# The two widths of the product: tarvix is a 64-bit x86 program, tarvixck a 32-bit one. What
# both programs use is one library written once and built at each width the build tree needs.
#
# TARVIXCK_ARCHITECTURE_OPTIONS: the compiler and linker flags that make code 32-bit x86 code in a
# tree whose own width is 64 bits (-m32 on Linux). A Windows tree builds one program, with a tool
# chain of that program's width, and needs no flags.

if(TARVIX_BUILD_TARVIXCK AND NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  include(CheckCXXSourceCompiles)
  set(TARVIXCK_ARCHITECTURE_FLAGS "-m32" CACHE STRING
      "Compiler and linker flags that make the support checker a 32-bit x86 program")
  separate_arguments(TARVIXCK_ARCHITECTURE_OPTIONS NATIVE_COMMAND "${TARVIXCK_ARCHITECTURE_FLAGS}")
  set(CMAKE_REQUIRED_FLAGS "${TARVIXCK_ARCHITECTURE_FLAGS}")
  set(CMAKE_REQUIRED_LINK_OPTIONS ${TARVIXCK_ARCHITECTURE_OPTIONS})
  check_cxx_source_compiles("
    #include <string>
    static_assert(sizeof(void*) == 4, \"not a 32-bit target\");
    int main() { return static_cast<int>(std::string(\"x\").size()) - 1; }"
    TARVIXCK_32BIT_TOOLCHAIN_WORKS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT TARVIXCK_32BIT_TOOLCHAIN_WORKS)
    message(FATAL_ERROR "tarvixck is a 32-bit program, and '${TARVIXCK_ARCHITECTURE_FLAGS}' builds "
                        "none with this compiler. On Debian install g++-multilib.")
  endif()
endif()

# tarvix_add_two_width_library(NAME SOURCES source... [LIBRARIES library...])
#
# The static product library NAME from the SOURCES, at the tree's own width, and NAME_32bit from
# the same SOURCES for the 32-bit support checker. Both link LIBRARIES publicly; where a library
# was made by this function, the 32-bit library links its 32-bit twin. In a tree that is 32 bits
# wide already, NAME_32bit is NAME under its second name.
function(tarvix_add_two_width_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBRARIES")
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBRARIES} PRIVATE tarvix_warnings)
  set_target_properties(${name} PROPERTIES TARVIX_32BIT_TWIN ${name}_32bit)

  if(NOT TARVIX_BUILD_TARVIXCK)
    return()
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_library(${name}_32bit ALIAS ${name})
    return()
  endif()
  set(libraries32)
  foreach(library IN LISTS ARG_LIBRARIES)
    set(twin)
    if(TARGET ${library})
      get_target_property(twin ${library} TARVIX_32BIT_TWIN)
    endif()
    if(twin)
      list(APPEND libraries32 ${twin})
    else()
      list(APPEND libraries32 ${library})
    endif()
  endforeach()
  add_library(${name}_32bit STATIC ${ARG_SOURCES})
  target_include_directories(${name}_32bit PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name}_32bit PUBLIC ${TARVIXCK_ARCHITECTURE_OPTIONS})
  target_link_options(${name}_32bit PUBLIC ${TARVIXCK_ARCHITECTURE_OPTIONS})
  target_link_libraries(${name}_32bit PUBLIC ${libraries32} PRIVATE tarvix_warnings)
endfunction()
