# Configures, builds and runs (with ctest) the two programs of the targets
# project's case skip_exit, then checks how ctest reported each.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${OMB_SOURCE_DIR}/tests/build/targets -B ${OMB_WORK} -G Ninja
                        -DOMB_SOURCE_DIR=${OMB_SOURCE_DIR} -DOMB_CASE=skip_exit
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${OMB_WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "build failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${OMB_WORK} --output-on-failure
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message(STATUS "ctest said:\n${out}")
set(bad "")
if(NOT out MATCHES "skips_clean [.]+[*]*Skipped")
  string(APPEND bad "skips_clean was not reported skipped. ")
endif()
if(NOT out MATCHES "skips_then_fails [.]+[*]*Failed")
  string(APPEND bad "skips_then_fails was not reported failed. ")
endif()
if(rc EQUAL 0)
  string(APPEND bad "ctest passed a run with a failed program. ")
endif()
if(bad)
  message(FATAL_ERROR "${bad}")
endif()
