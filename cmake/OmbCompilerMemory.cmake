# How often GCC collects its own garbage while it compiles a unit. By default
# it collects each time its heap has doubled since the last collection (less
# than doubled on machines under a gigabyte of RAM), from 128 MB on; this
# code's units (Qt, GoogleTest and the sanitizers' instrumentation) take 500 to
# 900 MB each, so they collect several times. Here GCC collects only past 2 GB
# and then at four times what it kept. A unit's resident size grows by about a
# sixth (740 -> 870 MB for a test unit of the ci build); the cold ci build took
# about 5 % less processor time (two builds against two of the tree before,
# alternated: 2,035 -> 1,883 s and 1,795 -> 1,728 s). The code is the same:
# collecting frees memory and never changes what is compiled (a test unit's
# machine code was byte for byte the same; only the debug information's record
# of the command line differed). Clang has no such collector.
include_guard(GLOBAL)

foreach(lang C CXX)
  if(CMAKE_${lang}_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:${lang}>:--param=ggc-min-expand=400>
                        $<$<COMPILE_LANGUAGE:${lang}>:--param=ggc-min-heapsize=2097152>)
  endif()
endforeach()

# Huge pages for the compilers' memory. Where the kernel gives
# transparent huge pages only to memory that asks for them ("madvise", Debian's
# default), a unit's 500 to 900 MB of compiler heap is touched 4 KB at a time,
# and each page is a page fault: on a virtual machine some 10 us each, a
# sixth to a quarter of a sanitized unit's compile. The build's launchers
# (cmake/OmbCompilerLauncher.cmake) run the compilers with
# cmake/omb-hugepages.c preloaded, which asks for huge pages on their large
# private mappings (GCC's heap), and with glibc's malloc asking the same
# (Clang's heap). A link's page faults halve with them too, but a link is
# well under a second here and showed no gain. Nothing compiled changes: only how the kernel
# backs the compiler's memory. OMB_COMPILER_HUGEPAGES=OFF leaves the compilers
# as they are; where the kernel gives huge pages to all memory or to none, or
# the library cannot be made, nothing is added. The two variables are the
# compilers' own in the build (a preload or tunables of the build's
# environment do not reach them).
option(OMB_COMPILER_HUGEPAGES "Run the compilers with huge pages asked for their heaps" ON)
set(OMB_COMPILER_ENV "")
set(omb_thp_setting /sys/kernel/mm/transparent_hugepage/enabled)
# The loader splits LD_PRELOAD at blanks and colons: a build folder whose path
# has one goes without.
if(OMB_COMPILER_HUGEPAGES AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux" AND EXISTS ${omb_thp_setting}
   AND NOT CMAKE_BINARY_DIR MATCHES "[ \t:]")
  file(READ ${omb_thp_setting} omb_thp)
  if(omb_thp MATCHES "\\[madvise\\]")
    set(omb_thp_lib ${CMAKE_BINARY_DIR}/omb-hugepages.so)
    set(omb_thp_src ${CMAKE_SOURCE_DIR}/cmake/omb-hugepages.c)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${omb_thp_src})
    # Made again only when its source changed since (or it is missing).
    set(omb_thp_rc 0)
    if(${omb_thp_src} IS_NEWER_THAN ${omb_thp_lib})
      execute_process(COMMAND ${CMAKE_C_COMPILER} -O2 -shared -fPIC -o ${omb_thp_lib} ${omb_thp_src} -ldl
                      RESULT_VARIABLE omb_thp_rc OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(omb_thp_rc EQUAL 0)
      # The library must load into the compiler as it runs (a compiler of
      # another word size would refuse it with a message in every compile).
      execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_PRELOAD=${omb_thp_lib} ${CMAKE_C_COMPILER} --version
                      RESULT_VARIABLE omb_thp_rc OUTPUT_QUIET ERROR_VARIABLE omb_thp_err)
    endif()
    if(omb_thp_rc EQUAL 0 AND omb_thp_err STREQUAL "")
      set(OMB_COMPILER_ENV LD_PRELOAD=${omb_thp_lib} GLIBC_TUNABLES=glibc.malloc.hugetlb=1)
    endif()
  endif()
endif()
if(OMB_COMPILER_ENV)
  message(STATUS "Compilers' heaps: on huge pages")
else()
  message(STATUS "Compilers' heaps: as the kernel gives them")
endif()
