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
  if(A_PCH)
    target_precompile_headers(${name} PRIVATE ${A_PCH})
  endif()
endfunction()

set(ORVANTA_PCH_CORE <QtCore/QString> <QtCore/QObject> <QtCore/QByteArray> <QtCore/QDateTime>
  <nlohmann/json.hpp> <vector> <string> <memory> <functional> <optional>)
set(ORVANTA_PCH_UI ${ORVANTA_PCH_CORE} <QtWidgets/QWidget> <QtGui/QPainter>)
