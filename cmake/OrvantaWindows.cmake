# The Windows branch of the build, taken before any Qt package is looked for. It compiles the
# Qt-free cores again for Windows, the Win32 backends over them, and the tests that run under
# wine (scripts/test-windows). Build folder: build-win32.

set(CMAKE_AUTOMOC OFF)
set(CMAKE_AUTORCC OFF)
set(ORVANTA_WARNINGS -Wall -Wextra -Wno-unused-parameter)
set(ORVANTA_WIN32_LIBS advapi32 shell32 shlwapi crypt32 user32 ole32)
# Every program of ours starts at wmain, so its arguments arrive as UTF-16.
add_link_options(-municode)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# GoogleTest from the sources Debian's googletest package ships, built with this toolchain.
set(ORVANTA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS "${ORVANTA_GTEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest sources in ${ORVANTA_GTEST_SOURCE} (apt-get install googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(_orvanta_unity ${CMAKE_UNITY_BUILD})
set(CMAKE_UNITY_BUILD OFF)
add_subdirectory("${ORVANTA_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
set(CMAKE_UNITY_BUILD ${_orvanta_unity})

# A Qt-free library of this build: every .cpp of its folder (no subfolders).
function(orvanta_win32_library name)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp" "${A_DIR}/*.h")
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE ${ORVANTA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# A test program of this build: every .cpp of its folder, found under wine at test time.
include(GoogleTest)
function(orvanta_win32_test name)
  cmake_parse_arguments(A "" "DIR" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${A_DIR}/*.cpp" "${A_DIR}/*.h")
  add_executable(${name} ${_srcs})
  target_compile_options(${name} PRIVATE ${ORVANTA_WARNINGS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${A_LIBS} orvanta_win32_testmain GTest::gmock GTest::gtest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 120 ${A_PROPERTIES})
endfunction()

enable_testing()
# The tests' wmain (GoogleTest's own main is a plain main).
add_library(orvanta_win32_testmain STATIC "${CMAKE_SOURCE_DIR}/tests/win32/testmain/testmain.cpp")
target_link_libraries(orvanta_win32_testmain PUBLIC GTest::gtest)

# The Qt-free cores: the rules both backends share, and their Win32 implementations.
orvanta_win32_library(platform_native DIR "${CMAKE_SOURCE_DIR}/src/platform/native")
orvanta_win32_library(platform_win32 DIR "${CMAKE_SOURCE_DIR}/src/platform/win32"
  LIBS platform_native ${ORVANTA_WIN32_LIBS})

# The restore program and the watcher plug-in's core: each folder brings its own
# CMakeLists.txt for this build (targets reverto.exe and backdrop_sentry_core).
foreach(_dir src/reverto/win32 src/plugins/backdrop_sentry/win32)
  if(EXISTS "${CMAKE_SOURCE_DIR}/${_dir}/CMakeLists.txt")
    add_subdirectory(${_dir})
  endif()
endforeach()

if(ORVANTA_BUILD_TESTS)
  add_subdirectory(tests/win32)
endif()
