# One place that creates every library, program and test target, so that all
# share the same standard, warnings and labels.

function(omb_apply_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # C has no classes: the three class checks are C++ only.
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wshadow -Wnon-virtual-dtor -Woverloaded-virtual>)
  if(OMB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Stops configure when a function of this file got an argument it does not know:
# a misspelt keyword must not silently become a source file or a library.
function(omb_reject_unparsed fn name)
  if(ARGN)
    message(FATAL_ERROR "${fn}(${name}): unknown arguments: ${ARGN}")
  endif()
endfunction()

# True when folder (relative to the source root) is to be configured.
function(omb_wanted folder outvar)
  # Containers, the shared runtime and the benchmarks' shared helper are always configured.
  if(OMB_ONLY STREQUAL "" OR folder MATCHES "^(src/runtime|src/runtime/core|src/runtime/ado|src/runtime/settings|src/platform|tests/runtime|tests/platform|tests/support|tests/build|bench/support)$")
    set(${outvar} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(f IN LISTS OMB_ONLY)
    if(folder STREQUAL f OR folder MATCHES "/${f}$")
      set(${outvar} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${outvar} FALSE PARENT_SCOPE)
endfunction()

# Adds every child folder of the current source dir that has a CMakeLists.txt,
# in the order given (dependencies first).
function(omb_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      omb_wanted(${rel} want)
      if(want)
        add_subdirectory(${dir})
      endif()
    endif()
  endforeach()
endfunction()

# omb_add_library(name STATIC|SHARED [NO_WIDGETS] [MOC] [PUBLIC_INCLUDE dir] SOURCES ... [PUBLIC_LIBS ...]
#                 [PRIVATE_LIBS ...])
# Shared libraries hide everything but what they export explicitly.
# PUBLIC_INCLUDE: only that folder (relative to the current one, e.g. "include",
# holding include/<library>/) is on the users' include path; the rest of the
# folder is the library's own.
# MOC: the target has Q_OBJECT classes (moc runs for no other target).
# NO_WIDGETS: model code; configure stops if Qt Widgets enters its link closure.
function(omb_add_library name kind)
  cmake_parse_arguments(PARSE_ARGV 2 A "NO_WIDGETS;MOC" "PUBLIC_INCLUDE" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS")
  omb_reject_unparsed(omb_add_library ${name} ${A_UNPARSED_ARGUMENTS})
  if(NOT kind MATCHES "^(STATIC|SHARED)$")
    message(FATAL_ERROR "omb_add_library(${name}): kind must be STATIC or SHARED, not '${kind}'")
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  omb_apply_warnings(${name})
  # A library in tests/ is test code (the presets' own unity setting applies otherwise).
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(OMB_UNITY_TESTS AND folder MATCHES "^tests(/|$)")
    omb__test_unity(${name})
  endif()
  omb_include_dirs(${name} "${A_PUBLIC_INCLUDE}")
  if(A_PUBLIC_LIBS)
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS})
  endif()
  if(A_PRIVATE_LIBS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LIBS})
  endif()
  if(kind STREQUAL "SHARED")
    set_target_properties(${name} PROPERTIES
      CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(A_PUBLIC_INCLUDE)
      install(TARGETS ${name} LIBRARY DESTINATION lib)
    endif()
  endif()
  if(A_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  if(A_NO_WIDGETS)
    set_property(GLOBAL APPEND PROPERTY OMB_NO_WIDGETS_TARGETS ${name})
  endif()
endfunction()

# The current folder on a target's include path: public, or private with only
# public_include (a subfolder) public.
# A shared library's public headers are also what it installs.
function(omb_include_dirs target public_include)
  if(public_include)
    target_include_directories(${target}
      PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/${public_include}> $<INSTALL_INTERFACE:include>
      PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${public_include}/ DESTINATION include)
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()

# omb_add_sources(target [PUBLIC_INCLUDE dir] SOURCES ...): a folder that adds
# its sources (and its include folder, as omb_add_library does) to a library
# made elsewhere.
function(omb_add_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "PUBLIC_INCLUDE" "SOURCES")
  omb_reject_unparsed(omb_add_sources ${target} ${A_UNPARSED_ARGUMENTS})
  target_sources(${target} PRIVATE ${A_SOURCES})
  omb_include_dirs(${target} "${A_PUBLIC_INCLUDE}")
endfunction()

# omb_no_unity(target source...): sources of target compiled on their own in a
# unity build (the sanitizers, tsan and fuzz presets batch a target's sources
# into few translation units, which reads the Qt headers once per batch instead
# of once per source). For sources whose file-local helpers (anonymous
# namespace, static functions, macros) share a name with another source's of the
# same target. Paths are relative to the current folder.
function(omb_no_unity target)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Test code (a test program, or a library in tests/) of more than one source is
# compiled in unity batches when OMB_UNITY_TESTS is on (the ci preset); every
# other test target, and every test in the other builds, source by source
# whatever CMAKE_UNITY_BUILD says. Batches are per target and nearly every test
# is one source, so this saves the units of the few tests of several sources and
# of the tests' support libraries. The dev build that scripts/run and
# scripts/test make still compiles each test source on its own, so a source that
# leans on a batch-mate's headers or helpers fails there. Test fixtures live in
# anonymous namespaces, which GCC flags (-Wsubobject-linkage) once their source
# is included into a unity file, though each class is still one unit's own: the
# batched targets do without that warning, which every test of one source and
# the dev build keep. Decided when the folder's CMakeLists.txt has been read, so
# that its omb_no_unity() calls count.
function(omb__test_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  if(OMB_UNITY_TESTS)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL omb__test_unity_decide [[${target}]])")
  endif()
endfunction()

function(omb__test_unity_decide target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx|c)$")
  set(count 0)
  foreach(src IN LISTS sources)
    get_source_file_property(skip ${src} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT skip)
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
endfunction()

# omb_add_program(name SOURCES ... [LIBS ...] [MOC]): programs, benchmarks and tools.
function(omb_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 A "MOC" "" "SOURCES;LIBS")
  omb_reject_unparsed(omb_add_program ${name} ${A_UNPARSED_ARGUMENTS})
  add_executable(${name} ${A_SOURCES})
  omb_apply_warnings(${name})
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
  if(A_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# Qt Widgets under any of its names, and the imported libraries built on it.
set(OMB_WIDGETS_PATTERN "^(Qt6?::Widgets|Qt6?::WidgetsPrivate)$")

# The first path ("a -> b -> c") from target to a library matching pattern
# through what it links, or empty.
function(omb_link_path target pattern outvar)
  set_property(GLOBAL PROPERTY OMB__SEEN "")
  omb__link_path(${target} "${pattern}" path)
  set(${outvar} "${path}" PARENT_SCOPE)
endfunction()

function(omb__link_path target pattern outvar)
  get_property(seen GLOBAL PROPERTY OMB__SEEN)
  if(target IN_LIST seen)
    set(${outvar} "" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY OMB__SEEN ${target})
  if(target MATCHES "${pattern}")
    set(${outvar} "${target}" PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET ${target})
    set(${outvar} "" PARENT_SCOPE)
    return()
  endif()
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    omb__link_path(${aliased} "${pattern}" path)
    set(${outvar} "${path}" PARENT_SCOPE)
    return()
  endif()
  set(deps)
  get_target_property(imported ${target} IMPORTED)
  if(NOT imported)
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND deps ${direct})
    endif()
  endif()
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND deps ${iface})
  endif()
  foreach(dep IN LISTS deps)
    # $<LINK_ONLY:x> (a static library's private dependency) still links x.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
    if(dep MATCHES "^\\$<" OR dep STREQUAL "")
      continue()
    endif()
    omb__link_path(${dep} "${pattern}" path)
    if(path)
      set(${outvar} "${target} -> ${path}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${outvar} "" PARENT_SCOPE)
endfunction()

# Called once at the end of configure, when every target exists: model targets
# (NO_WIDGETS) must not reach Qt Widgets through anything they link.
function(omb_check_no_widgets)
  get_property(targets GLOBAL PROPERTY OMB_NO_WIDGETS_TARGETS)
  foreach(t IN LISTS targets)
    omb_link_path(${t} "${OMB_WIDGETS_PATTERN}" path)
    if(path)
      message(FATAL_ERROR "${t} is declared NO_WIDGETS but links Qt Widgets: ${path}")
    endif()
  endforeach()
endfunction()

# The code that runs work on a second thread: the runtime (the result cursor,
# SQLite in multi-thread mode), the result windows that fetch on one, and the
# export run (its writer queue alone, and the run end to end with and without
# the source read ahead). Their tests are the ThreadSanitizer's (label
# "threads"). The export run's wider test stays out: it starts sqlite3 and a
# reader through QProcess, whose vfork start hides the test thread's later locks
# from the sanitizer, so every lock-guarded access after it would be reported;
# tst_export_run_threads reads its files back in process instead. It runs under
# the address sanitizer as every test does.
set(OMB_THREAD_TEST_FOLDERS "^tests/(runtime|results)(/|$)")
set(OMB_THREAD_TESTS tst_export_writer tst_export_run_threads)

# Stops configure when a test declares a QObject but has no MOC: without moc the
# link fails later on a missing vtable, far from the cause.
function(omb__require_no_qobject name)
  foreach(src IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${src}")
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(src MATCHES "\\.(cpp|h)$" AND EXISTS "${src}")
      file(STRINGS "${src}" hits REGEX "^[ \t]*Q_OBJECT" LIMIT_COUNT 1)
      if(hits)
        message(FATAL_ERROR "omb_add_test(${name}): ${src} declares a QObject: add MOC")
      endif()
    endif()
  endforeach()
endfunction()

# omb_add_test(name LABELS unit|odbc|host|gui... [MAIN plain|core|gui] SOURCES ... [LIBS ...] [TIMEOUT s]
#              [LOCKS resource...] [MOC])
# LOCKS names shared fixtures that tests changing them and tests reading them
# must not use at the same time (e.g. "librarylist", every user's library list
# on the host, tests/devhost/CMakeLists.txt). ctest has no shared (reader) lock:
# readers holding one lock run one after another, so a test that changes
# objects makes them in a library of its own where it can.
# MAIN plain: GoogleTest's own main (no Qt); core: QCoreApplication; gui: QApplication offscreen.
# MOC: a source of the test declares a QObject (Q_OBJECT); moc runs for no other test, since a moc
# step per test costs a process, a generated unit and the wait for every library the test links.
# Label x11: the test needs a real X server with a window manager (keys as X delivers them, focus,
# activation, placement), which the offscreen platform does not model. It runs on the xcb platform
# against the display in $DISPLAY, one such test at a time (they share the display's focus); without a
# display it is skipped and says so, unless OMBRIX_REQUIRE_X11 is set. scripts/test runs these tests
# in their own stage, on an Xvfb display with openbox, and leaves them out of every other run.
function(omb_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 A "MOC" "MAIN;TIMEOUT" "SOURCES;LIBS;LABELS;LOCKS")
  omb_reject_unparsed(omb_add_test ${name} ${A_UNPARSED_ARGUMENTS})
  if(NOT A_LABELS)
    message(FATAL_ERROR "omb_add_test(${name}): LABELS is required")
  endif()
  if(NOT A_MAIN)
    set(A_MAIN core)
  endif()
  if(NOT A_MAIN MATCHES "^(plain|core|gui)$")
    message(FATAL_ERROR "omb_add_test(${name}): MAIN must be plain, core or gui, not '${A_MAIN}'")
  endif()
  set(on_x FALSE)
  if("x11" IN_LIST A_LABELS)
    set(on_x TRUE)
    if(NOT A_MAIN STREQUAL "gui")
      message(FATAL_ERROR "omb_add_test(${name}): a test labelled x11 needs MAIN gui")
    endif()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # ctest's TIMEOUT only stops a test that hangs; ctest multiplies it by the
  # machine's load when it starts the tests (cmake/OmbTestTimeouts.cmake).
  math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${OMB_TIMEOUT_FACTOR}")
  add_executable(${name} ${A_SOURCES})
  omb_apply_warnings(${name})
  omb__test_unity(${name})
  # Under AddressSanitizer (a Debug build at -O1) a test's own source, mostly
  # GoogleTest macros, compiles in about two thirds of the time at -O0, and the
  # work it tests runs in the libraries, which keep -O1. At -O0 UndefinedBehavior-
  # Sanitizer's null and alignment checks guard every access through a pointer,
  # `this` included, and were a quarter of a test unit's processor time (the ci
  # build's test units: 1,071 -> 789 s): the test's own code goes without those
  # two. A null pointer it dereferences still stops it (AddressSanitizer reports
  # the fault), and the libraries keep every check.
  if(OMB_SANITIZE MATCHES "address" AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${name} PRIVATE -O0)
    if(OMB_SANITIZE MATCHES "undefined")
      target_compile_options(${name} PRIVATE -fno-sanitize=null,alignment)
    endif()
  endif()
  if(A_MAIN STREQUAL "plain")
    target_link_libraries(${name} PRIVATE omb_testmain_plain)
  elseif(A_MAIN STREQUAL "gui")
    target_link_libraries(${name} PRIVATE omb_testmain_gui omb_testsupport)
  else()
    target_link_libraries(${name} PRIVATE omb_testmain_core omb_testsupport)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(NOT A_MAIN STREQUAL "plain")
    # The tests' precompiled header carries the printers (see OmbPch.cmake); a
    # second forced include before it would keep GCC from using it.
    set_target_properties(${name} PROPERTIES OMB_TEST TRUE)
    if(NOT OMB_PCH_ACTIVE)
      target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/QtGTestPrinters.h)
    endif()
  endif()
  if(A_MOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    omb__require_no_qobject(${name} ${A_SOURCES})
  endif()
  # Tests of code that runs a second thread also carry the label "threads": the
  # tsan preset builds and runs only them.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # (An X server test runs once, in the X stage, so it is never one of them.)
  if((folder MATCHES "${OMB_THREAD_TEST_FOLDERS}" OR name IN_LIST OMB_THREAD_TESTS) AND NOT on_x)
    list(APPEND A_LABELS threads)
    set_property(GLOBAL APPEND PROPERTY OMB_THREAD_TEST_TARGETS ${name})
  endif()
  # Tests labelled "unsanitized" have a test that skips under a sanitizer:
  # scripts/test builds and runs them again in a plain build (target
  # omb_unsanitized_tests) when the suite's build is sanitized.
  if("unsanitized" IN_LIST A_LABELS)
    set_property(GLOBAL APPEND PROPERTY OMB_UNSANITIZED_TEST_TARGETS ${name})
  endif()
  if(on_x)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/cmake/omb-x11-test $<TARGET_FILE:${name}>)
    # No session bus runs beside the test display: without an address libdbus
    # would autolaunch one from the X server (a daemon that outlives the test),
    # and the failed attempt leaks its buffer under LeakSanitizer.
    set(env "QT_QPA_PLATFORM=xcb" "DBUS_SESSION_BUS_ADDRESS=disabled:" ${OMB_SANITIZER_TEST_ENV})
    list(APPEND A_LOCKS x11display)
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(env "QT_QPA_PLATFORM=offscreen" ${OMB_SANITIZER_TEST_ENV})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${env}")
  # A skip is reported, not counted as passed: the test mains (TestExit.h) and
  # the X wrapper exit with the skip code. The exit code alone decides, so that
  # a program that fails after its summary is a failure.
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  omb_test_cost(${name})
  if(A_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_LOCKS}")
  endif()
endfunction()

# Gives test name its cost from cmake/test-costs.txt (seconds in a ci run):
# ctest --parallel starts the costliest tests first, so that a long test does
# not start near the end of the stage while the other jobs run out of work.
set(OMB__TEST_COSTS_FILE ${CMAKE_CURRENT_LIST_DIR}/test-costs.txt)
function(omb_test_cost name)
  get_property(loaded GLOBAL PROPERTY OMB__TEST_COSTS_LOADED)
  if(NOT loaded)
    set(table ${OMB__TEST_COSTS_FILE})
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
    file(STRINGS ${table} rows REGEX "^[A-Za-z0-9_]+ [0-9.]+$")
    foreach(row IN LISTS rows)
      string(REPLACE " " ";" row "${row}")
      list(GET row 0 test)
      list(GET row 1 seconds)
      set_property(GLOBAL PROPERTY OMB__TEST_COST_${test} ${seconds})
    endforeach()
    set_property(GLOBAL PROPERTY OMB__TEST_COSTS_LOADED TRUE)
  endif()
  get_property(seconds GLOBAL PROPERTY OMB__TEST_COST_${name})
  if(seconds)
    set_tests_properties(${name} PROPERTIES COST ${seconds})
  endif()
endfunction()

# Called once at the end of configure: one target that builds every test of
# the label "threads" (with what they link, and nothing else), one that builds
# every test of the label "unsanitized", and one that builds every libFuzzer
# program.
function(omb_add_group_targets)
  get_property(threads GLOBAL PROPERTY OMB_THREAD_TEST_TARGETS)
  add_custom_target(omb_thread_tests)
  if(threads)
    add_dependencies(omb_thread_tests ${threads})
  endif()
  get_property(unsanitized GLOBAL PROPERTY OMB_UNSANITIZED_TEST_TARGETS)
  add_custom_target(omb_unsanitized_tests)
  if(unsanitized)
    add_dependencies(omb_unsanitized_tests ${unsanitized})
  endif()
  get_property(fuzz GLOBAL PROPERTY OMB_FUZZ_TARGETS)
  add_custom_target(omb_fuzz_programs)
  if(fuzz)
    add_dependencies(omb_fuzz_programs ${fuzz})
  endif()
endfunction()
