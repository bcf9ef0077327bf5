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
