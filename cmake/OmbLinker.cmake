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

# Debug sections compressed (zlib) in objects and programs: the sanitized
# build's 230-odd programs each carry the line tables of every static library
# they link, and uncompressed they filled a CI machine's free disk. The
# sanitizers' symbolizer, gdb and addr2line read the compressed form.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-gz OMB_HAVE_GZ)
if(OMB_HAVE_GZ)
  check_linker_flag(CXX -gz OMB_HAVE_GZ_LINK)
endif()
if(OMB_HAVE_GZ AND OMB_HAVE_GZ_LINK)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()
