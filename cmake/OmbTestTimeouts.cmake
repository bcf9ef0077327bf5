# ctest's time limits (each test's TIMEOUT, which only stops a test that
# hangs) grow with the machine's load, read when ctest starts the tests, not
# when the build was configured: a build made on a quiet machine may run its
# tests beside other work (a CI machine shared with other builds), where each
# test gets a fraction of a core. The scale is 1 plus the load per core (the
# larger of the 1- and 5-minute averages, over the cores this process may
# use), at most 4, so that a hang still ends within CI's time;
# OMBRIX_TEST_TIMEOUT_SCALE chooses it.
#
# ctest includes this file (the top folder's TEST_INCLUDE_FILES) before it
# reads the tests' definitions, so it wraps set_tests_properties, through which
# every TIMEOUT of the build's test files passes, and multiplies each TIMEOUT by
# the scale. `cmake -P` of this file prints the scale and the load it read
# (scripts/test says it before each stage of tests).
function(omb__test_timeout_scale outvar loadvar)
  file(READ /proc/loadavg load)
  string(REGEX MATCH "^([0-9.]+) ([0-9.]+) ([0-9.]+)" load "${load}")
  set(one ${CMAKE_MATCH_1})
  set(five ${CMAKE_MATCH_2})
  set(${loadvar} "${CMAKE_MATCH_0}" PARENT_SCOPE)
  if("$ENV{OMBRIX_TEST_TIMEOUT_SCALE}" MATCHES "^[1-9][0-9]*$")
    set(${outvar} $ENV{OMBRIX_TEST_TIMEOUT_SCALE} PARENT_SCOPE)
    return()
  endif()
  # nproc follows the process's processor set (taskset), as the jobs do.
  execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT cores MATCHES "^[1-9][0-9]*$")
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  endif()
  # Whole hundredths, as math() has integers only.
  set(most 0)
  foreach(l IN ITEMS ${one} ${five})
    string(REGEX MATCH "^([0-9]+)(\\.([0-9]?[0-9]?))?" l "${l}")
    set(frac "${CMAKE_MATCH_3}00")
    string(SUBSTRING "${frac}" 0 2 frac)
    math(EXPR l "${CMAKE_MATCH_1} * 100 + 1${frac} - 100")
    if(l GREATER most)
      set(most ${l})
    endif()
  endforeach()
  math(EXPR scale "1 + ${most} / (${cores} * 100)")
  if(scale GREATER 4)
    set(scale 4)
  endif()
  set(${outvar} ${scale} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  omb__test_timeout_scale(scale load)
  execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE)
  message("x${scale} (load ${load} on ${cores} cores)")
  return()
endif()

omb__test_timeout_scale(OMB_TEST_TIMEOUT_SCALE omb_load)
function(set_tests_properties)
  # Each argument passed on as one bracket argument, so that a list value
  # (LABELS, ENVIRONMENT) stays one value.
  set(call "")
  set(previous "")
  if(ARGC GREATER 0)
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE ${last})
      set(arg "${ARGV${i}}")
      if(previous STREQUAL "TIMEOUT" AND arg MATCHES "^[0-9]+(\\.[0-9]*)?$")
        string(REGEX REPLACE "\\..*" "" arg "${arg}")
        math(EXPR arg "${arg} * ${OMB_TEST_TIMEOUT_SCALE}")
      endif()
      string(APPEND call " [==[${arg}]==]")
      set(previous "${ARGV${i}}")
    endforeach()
  endif()
  cmake_language(EVAL CODE "_set_tests_properties(${call})")
endfunction()
