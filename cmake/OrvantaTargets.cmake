# Shared helpers: every library is a folder whose sources are globbed, so adding a file
# needs no CMake edit. Warnings are on everywhere and must stay clean.

set(ORVANTA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

function(orvanta_collect_sources out dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.qrc")
  # Windows-only backends and per-program entry points are added explicitly.
  list(FILTER _srcs EXCLUDE REGEX "/win32/")
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# A plug-in or module the app loads (QLibrary) exports its orvanta_* entry points only.
function(orvanta_loaded_module name)
  set_property(TARGET ${name} APPEND PROPERTY LINK_OPTIONS
    "-Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/module-exports.map")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/module-exports.map")
endfunction()

# orvanta_library(name [SHARED] DIR dir LIBS ... PCH ...)
function(orvanta_library name)
  cmake_parse_arguments(A "SHARED" "DIR" "LIBS;PCH" ${ARGN})
  orvanta_collect_sources(_srcs "${A_DIR}")
  if(NOT _srcs)
    message(FATAL_ERROR "library ${name} has no sources")
  endif()
  if(A_SHARED)
    add_library(${name} SHARED ${_srcs})
  else()
    add_library(${name} STATIC ${_srcs})
  endif()
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE ${ORVANTA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  orvanta_use_pch(${name} "${A_PCH}")
endfunction()

set(ORVANTA_PCH_CORE <QtCore/QString> <QtCore/QObject> <QtCore/QByteArray> <QtCore/QDateTime>
  <corekit/json.h> <vector> <string> <memory> <functional> <optional>)
set(ORVANTA_PCH_UI ${ORVANTA_PCH_CORE} <QtWidgets/QWidget> <QtGui/QPainter>)
set(ORVANTA_PCH_TEST ${ORVANTA_PCH_UI} <gtest/gtest.h> <gmock/gmock.h> <QtTest/QTest>
  <qtrywait.h>)

# One precompiled header per header set, built once and reused by every target that asks
# for that set, instead of one per target (each costs as much as a large source file).
# Every target shares the global flags, so the one header fits all of them.
function(orvanta_shared_pch name)
  cmake_parse_arguments(A "" "" "HEADERS;LIBS" ${ARGN})
  set(_stub "${CMAKE_BINARY_DIR}/pch/${name}.cpp")
  if(NOT EXISTS "${_stub}")
    file(WRITE "${_stub}" "// The precompiled header's own translation unit.\n")
  endif()
  add_library(${name} OBJECT "${_stub}")
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
  target_compile_options(${name} PRIVATE ${ORVANTA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src")
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()

orvanta_shared_pch(orvanta_pch_core HEADERS ${ORVANTA_PCH_CORE} LIBS Qt6::Core nlohmann_json::nlohmann_json)
orvanta_shared_pch(orvanta_pch_ui HEADERS ${ORVANTA_PCH_UI} LIBS Qt6::Widgets Qt6::Gui Qt6::Core nlohmann_json::nlohmann_json)

# A target asks for a header set by passing one of the lists above.
function(orvanta_use_pch name headers)
  if(NOT headers)
    return()
  elseif("${headers}" STREQUAL "${ORVANTA_PCH_CORE}")
    target_precompile_headers(${name} REUSE_FROM orvanta_pch_core)
  elseif("${headers}" STREQUAL "${ORVANTA_PCH_UI}")
    target_precompile_headers(${name} REUSE_FROM orvanta_pch_ui)
  elseif(TARGET orvanta_pch_test AND "${headers}" STREQUAL "${ORVANTA_PCH_TEST}")
    target_precompile_headers(${name} REUSE_FROM orvanta_pch_test)
  else()
    target_precompile_headers(${name} PRIVATE ${headers})
  endif()
endfunction()
