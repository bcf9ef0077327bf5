# Precompiled headers: the standard and Qt headers that nearly every source
# includes, compiled once per kind of target and reused by every target of that
# kind. Reading them is most of a unit's compile time, and a header per target
# would cost more than it saves (each is compiled once, some 150 MB), so targets
# that are compiled with the same flags share one.
#
# A kind is what makes a precompiled header usable by the compiler: the Qt modules
# (Core only for model code, which must not see Qt Widgets; Widgets on top for
# windows), whether the target is a shared library (hidden visibility), whether
# it is a test (GoogleTest and its Qt printers, at -O0 under the sanitizers), and
# its own optimisation options. omb_apply_precompiled_headers() runs once, when
# every target exists, and gives each C++ target built on Qt the header of its
# kind; targets without Qt (the primitive library, the fake ODBC driver) have
# none. GCC checks each use (-Winvalid-pch, which CMake adds and CI makes an
# error), so a target whose flags do not match its kind stops the build instead
# of silently compiling the headers again; Clang refuses such a header outright.
# Clang also refuses one made with a macro the target lacks: a kind's header
# is compiled with only the Qt modules' macros that every target of the kind
# has (a target may define more).
#
# The headers come in before a source's first line, so a source that forgets one
# of them still compiles here; the dev build, which has none, is the one that
# shows it. The fuzz programs have none: their coverage option is one no kind
# has (OMB_NO_PCH).
#
# OMB_PCH is ON, OFF (the default) or AUTO: on only where no compiler cache
# serves the build (no ccache, or CCACHE_DISABLE set when configuring). GCC
# never writes the same header twice (two compiles of one differ), and ccache
# hashes the header each unit uses, so in a fresh build folder a warm cache
# would miss on every unit; without a cache the headers save a third of a cold
# sanitized build's CPU. The ci preset and the ThreadSanitizer check build
# (scripts/build-checks) say AUTO; the dev build keeps them off, so that each
# source reads its own headers (docs/development.md has the figures).
include_guard(GLOBAL)

set(OMB_PCH OFF CACHE STRING
    "Precompile the standard and Qt headers, one header per kind of target: ON, OFF or AUTO (on without a compiler cache)")
set(omb_pch_wanted FALSE)
if(OMB_PCH STREQUAL "AUTO")
  # Decided at each configure, from the cache found (cmake/OmbCompilerLauncher.cmake)
  # and the environment.
  if(NOT OMB_COMPILER_CACHE OR DEFINED ENV{CCACHE_DISABLE})
    set(omb_pch_wanted TRUE)
  endif()
elseif(OMB_PCH)
  set(omb_pch_wanted TRUE)
endif()
# GCC and Clang: see above.
if(omb_pch_wanted AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  set(OMB_PCH_ACTIVE TRUE)
else()
  set(OMB_PCH_ACTIVE FALSE)
endif()

set(OMB_PCH_STD <algorithm> <cmath> <cstdint> <cstring> <functional> <limits> <map> <memory> <optional>
    <string> <utility> <vector>)
set(OMB_PCH_CORE <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
    <QList> <QObject> <QPointer> <QRegularExpression> <QString> <QStringList> <QTimer> <QVariant>)
set(OMB_PCH_WIDGETS <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QHBoxLayout>
    <QLabel> <QLineEdit> <QMdiArea> <QMdiSubWindow> <QMenu> <QPlainTextEdit> <QPushButton> <QVBoxLayout>
    <QWidget>)
set(OMB_PCH_TEST <gtest/gtest.h> ${CMAKE_SOURCE_DIR}/tests/support/QtGTestPrinters.h)

# Every target of folder dir and the folders below it.
function(omb__all_targets dir outvar)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    omb__all_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${outvar} ${targets} PARENT_SCOPE)
endfunction()

# The target that compiles the header of one kind (made on first use).
function(omb__pch_donor key qt shared test options outvar)
  set(donor omb_pch_${key})
  if(NOT TARGET ${donor})
    set(empty ${CMAKE_BINARY_DIR}/omb_pch/empty.cpp)
    if(NOT EXISTS ${empty})
      file(WRITE ${empty} "// The precompiled headers' own unit: it only compiles them.\n")
    endif()
    add_library(${donor} OBJECT ${empty})
    omb_apply_warnings(${donor})
    set(headers ${OMB_PCH_STD} ${OMB_PCH_CORE})
    target_link_libraries(${donor} PRIVATE Qt6::Core)
    if(qt STREQUAL "widgets")
      list(APPEND headers ${OMB_PCH_WIDGETS})
      target_link_libraries(${donor} PRIVATE Qt6::Widgets)
    endif()
    if(test)
      list(APPEND headers ${OMB_PCH_TEST})
      target_link_libraries(${donor} PRIVATE GTest::gtest)
    endif()
    if(shared)
      set_target_properties(${donor} PROPERTIES
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    if(options)
      target_compile_options(${donor} PRIVATE ${options})
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
  endif()
  set(${outvar} ${donor} PARENT_SCOPE)
endfunction()

# Called once at the end of configure.
function(omb_apply_precompiled_headers)
  if(NOT OMB_PCH_ACTIVE)
    if(OMB_PCH STREQUAL "AUTO" AND NOT omb_pch_wanted)
      message(STATUS "Precompiled headers: off (AUTO: a compiler cache serves this build)")
    else()
      message(STATUS "Precompiled headers: off")
    endif()
    return()
  endif()
  omb__all_targets(${CMAKE_SOURCE_DIR} targets)
  set(count 0)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR t MATCHES "^omb_pch_")
      continue()
    endif()
    # Targets compiled with options no kind has (the fuzz programs' coverage).
    get_target_property(no_pch ${t} OMB_NO_PCH)
    if(no_pch)
      continue()
    endif()
    # Only targets with C++ sources of their own.
    get_target_property(sources ${t} SOURCES)
    set(cxx FALSE)
    foreach(s IN LISTS sources)
      if(s MATCHES "\\.(cpp|cc|cxx)$")
        set(cxx TRUE)
        break()
      endif()
    endforeach()
    if(NOT cxx)
      continue()
    endif()
    omb_link_path(${t} "${OMB_WIDGETS_PATTERN}" widgets)
    omb_link_path(${t} "^Qt6?::Core$" core)
    if(widgets)
      set(qt widgets)
    elseif(core)
      set(qt core)
    else()
      continue()
    endif()
    set(shared FALSE)
    if(type MATCHES "^(SHARED|MODULE)_LIBRARY$")
      set(shared TRUE)
    endif()
    get_target_property(test ${t} OMB_TEST)
    if(NOT test)
      set(test FALSE)
    endif()
    # Options that change what the headers compile to (the tests' -O0).
    get_target_property(all_options ${t} COMPILE_OPTIONS)
    set(options)
    foreach(o IN LISTS all_options)
      if(o MATCHES "^-O")
        list(APPEND options ${o})
      endif()
    endforeach()
    set(key ${qt})
    if(shared)
      string(APPEND key _shared)
    endif()
    if(test)
      string(APPEND key _test)
    endif()
    foreach(o IN LISTS options)
      string(REGEX REPLACE "[^A-Za-z0-9]" "" o "${o}")
      string(APPEND key _${o})
    endforeach()
    omb__pch_donor(${key} ${qt} ${shared} ${test} "${options}" donor)
    target_precompile_headers(${t} REUSE_FROM ${donor})
    math(EXPR count "${count} + 1")
  endforeach()
  message(STATUS "Precompiled headers: ${count} targets")
endfunction()
