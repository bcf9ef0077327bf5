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
