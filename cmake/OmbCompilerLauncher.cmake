# What runs the compilers: ccache where it is installed, in the environment
# cmake/OmbCompilerMemory.cmake asks for (OMB_COMPILER_ENV).
include_guard(GLOBAL)

set(omb_launcher "")
# Whether ccache runs this build's compiles (cmake/OmbPch.cmake reads it).
set(OMB_COMPILER_CACHE FALSE)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(OMB_COMPILER_CACHE TRUE)
  # ccache caches a unit that uses a precompiled header only when told that
  # the header's macros and time stamps do not change its output.
  set(omb_launcher CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                   ${CCACHE_PROGRAM})
endif()
foreach(lang C CXX)
  if(omb_launcher OR OMB_COMPILER_ENV)
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${OMB_COMPILER_ENV} ${omb_launcher})
  endif()
endforeach()
