# The linker: LLVM's lld where the compiler can use it. The suite links some 230
# programs, most of them against static libraries with debug line tables, and
# GNU ld spends several times lld's CPU on each. Every build of one machine
# links the same way (lld is among scripts/setup's packages); without it the
# compiler's own default stays. OMB_LINKER overrides: "lld", "bfd" or "gold"
# to choose, "default" for the compiler's own.
include_guard(GLOBAL)
include(CheckLinkerFlag)

set(OMB_LINKER "" CACHE STRING "Linker the compiler uses (lld, bfd, gold; default: the compiler's own; empty: lld where it works)")
set(omb_linker "${OMB_LINKER}")
if(omb_linker STREQUAL "")
  check_linker_flag(CXX "-fuse-ld=lld" OMB_HAVE_LLD)
  if(OMB_HAVE_LLD)
    set(omb_linker lld)
  else()
    set(omb_linker default)
  endif()
endif()
if(NOT omb_linker STREQUAL "default")
  add_link_options(-fuse-ld=${omb_linker})
endif()
message(STATUS "Linker: ${omb_linker}")

# Debug sections compressed (zlib) in what the build keeps: the programs and
# shared libraries, which the sanitized build's 230-odd programs fill a CI
# machine's disk with (each carries the line tables of every static library it
# links), compressed as they are linked. Objects are compressed too only where
# their debug sections are large (full debug information, -g: the dev build),
# since each object is written once and read again by every link of it: with
# line tables only (-g1, the sanitized, ThreadSanitizer and plain check builds;
# Clang's -gline-tables-only) the objects' debug sections are a tenth of them,
# and compressing them cost each compile its zlib pass and each link a
# decompression of every input. The sanitizers' symbolizer, gdb and addr2line
# read the compressed form. OMB_COMPRESS_DEBUG: "linked" (programs and shared
# libraries), "all" (objects too), "none"; empty: "all" where the build's
# flags ask for full debug information, else "linked".
include(CheckCXXCompilerFlag)
set(OMB_COMPRESS_DEBUG "" CACHE STRING "Compress debug sections: linked, all or none (empty: all with -g, else linked)")
check_cxx_compiler_flag(-gz OMB_HAVE_GZ)
if(OMB_HAVE_GZ)
  check_linker_flag(CXX -gz OMB_HAVE_GZ_LINK)
endif()
set(omb_compress "${OMB_COMPRESS_DEBUG}")
if(omb_compress STREQUAL "")
  string(TOUPPER "${CMAKE_BUILD_TYPE}" omb_build_type)
  set(omb_flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${omb_build_type}} ")
  if(omb_flags MATCHES " -g[23]? " OR omb_flags MATCHES " -ggdb[0-9]? ")
    set(omb_compress all)
  else()
    set(omb_compress linked)
  endif()
endif()
if(NOT omb_compress MATCHES "^(linked|all|none)$")
  message(FATAL_ERROR "OMB_COMPRESS_DEBUG must be linked, all or none, not '${omb_compress}'")
endif()
if(NOT (OMB_HAVE_GZ AND OMB_HAVE_GZ_LINK))
  set(omb_compress none)
endif()
if(omb_compress STREQUAL "all")
  add_compile_options(-gz)
endif()
if(NOT omb_compress STREQUAL "none")
  add_link_options(-gz)
endif()
message(STATUS "Debug sections compressed: ${omb_compress}")

# Static libraries as thin archives: an archive names its objects instead of
# holding a second copy of them, which the linker reads from where they are.
# The copies were a tenth of the build's disk, and writing them a step of every
# library's build.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()
