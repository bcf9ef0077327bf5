# Sanitizers over every target of a build: OMB_SANITIZE is "address,undefined"
# (the sanitizers and ci presets) or "thread" (the tsan preset), empty for none.
# Every test of such a build runs with the matching runtime options, whichever
# way ctest is started; they are set here once, for omb_add_test.
include_guard(GLOBAL)

set(OMB_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined or thread (empty: none)")
set(OMB_SANITIZER_TEST_ENV "")
# A sanitized program runs slower (ASan about twice, TSan five to fifteen times):
# every test's timeout is multiplied by this.
set(OMB_TIMEOUT_FACTOR 1)
# A shared library is linked with every symbol it uses resolved, so that a
# missing one is a link error, not a load error in a test. Clang keeps its
# sanitizers' runtimes out of shared libraries (the program that loads them
# brings the runtime), so there the check would refuse every sanitized one.
set(OMB_SHARED_NO_UNDEFINED -Wl,--no-undefined)
if(OMB_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(OMB_SHARED_NO_UNDEFINED)
endif()

if(OMB_SANITIZE)
  if(NOT OMB_SANITIZE MATCHES "^(address,undefined|address|undefined|thread)$")
    message(FATAL_ERROR "OMB_SANITIZE must be address,undefined or thread, not '${OMB_SANITIZE}'")
  endif()
  add_compile_options(-fsanitize=${OMB_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${OMB_SANITIZE})
  set(supp ${CMAKE_SOURCE_DIR}/tests/support)
  if(OMB_SANITIZE STREQUAL "thread")
    set(OMB_TIMEOUT_FACTOR 6)
    set(OMB_SANITIZER_TEST_ENV
      "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${supp}/tsan.supp")
  else()
    # A finding stops the program, so that no test passes over one.
    add_compile_options(-fno-sanitize-recover=all)
    set(OMB_TIMEOUT_FACTOR 3)
    set(OMB_SANITIZER_TEST_ENV
      "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0")
  endif()
endif()
