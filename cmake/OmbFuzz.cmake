# libFuzzer programs (Clang only), each run briefly by CTest under the label "fuzz".
#
#   omb_add_fuzz_target(name SOURCES ... [INSTRUMENT lib...] [LIBS ...] [ARGS ...])
#
# The program's entry is LLVMFuzzerTestOneInput in SOURCES. Each INSTRUMENT library
# is linked as a static copy of its own sources built with coverage, ASan and UBSan,
# so that libFuzzer sees the library's edges and the sanitizers check its code; the
# ordinary library stays as it is for every other program. The seed corpus is
# fuzz/corpus/<name> beside the calling CMakeLists.txt and is only read; what the
# run finds goes to the build folder.
include_guard(GLOBAL)

set(OMB_FUZZ_SECONDS 8 CACHE STRING "Seconds each libFuzzer target runs under CTest")

function(omb_fuzz_instrumented lib outvar)
  set(copy ${lib}_fuzzing)
  if(NOT TARGET ${copy})
    get_target_property(dir ${lib} SOURCE_DIR)
    get_target_property(sources ${lib} SOURCES)
    set(files)
    foreach(s IN LISTS sources)
      if(IS_ABSOLUTE "${s}")
        list(APPEND files "${s}")
      else()
        list(APPEND files "${dir}/${s}")
      endif()
    endforeach()
    add_library(${copy} STATIC ${files})
    # Source properties belong to a folder: the library's sources that its own
    # folder keeps out of unity batches stay out of the copy's too.
    foreach(f IN LISTS files)
      get_source_file_property(alone "${f}" TARGET_DIRECTORY ${lib} SKIP_UNITY_BUILD_INCLUSION)
      if(alone)
        set_source_files_properties("${f}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    # A static copy hands all of the library's own dependencies on to the program.
    get_target_property(deps ${lib} LINK_LIBRARIES)
    if(deps)
      target_link_libraries(${copy} PUBLIC ${deps})
    endif()
    foreach(prop INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                 INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS AUTOMOC
                 C_STANDARD C_STANDARD_REQUIRED C_EXTENSIONS CXX_STANDARD CXX_STANDARD_REQUIRED)
      get_target_property(value ${lib} ${prop})
      if(value)
        set_property(TARGET ${copy} PROPERTY ${prop} "${value}")
      endif()
    endforeach()
    target_compile_options(${copy} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    # Clang refuses a precompiled header made without the coverage option.
    set_target_properties(${copy} PROPERTIES OMB_NO_PCH ON)
  endif()
  set(${outvar} ${copy} PARENT_SCOPE)
endfunction()

function(omb_add_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 F "" "" "SOURCES;INSTRUMENT;LIBS;ARGS")
  if(F_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "omb_add_fuzz_target(${name}): unknown arguments: ${F_UNPARSED_ARGUMENTS}")
  endif()
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "omb_add_fuzz_target(${name}): no seed corpus in ${seeds}")
  endif()
  set(libs)
  foreach(lib IN LISTS F_INSTRUMENT)
    omb_fuzz_instrumented(${lib} copy)
    list(APPEND libs ${copy})
  endforeach()
  add_executable(${name} ${F_SOURCES})
  omb_apply_warnings(${name})
  # The program's own sources (its entry beside a library source or two that it
  # compiles in) are few and keep file-local helpers: compiled one by one.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF OMB_NO_PCH ON)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${libs} ${F_LIBS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${OMB_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
                                ${F_ARGS} ${work} ${seeds})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0")
  omb_test_cost(${name})
  set_property(GLOBAL APPEND PROPERTY OMB_FUZZ_TARGETS ${name})
endfunction()
