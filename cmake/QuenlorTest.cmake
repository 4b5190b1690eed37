# quenlor_add_test(NAME name SOURCES a.cpp ... [LIBS lib ...] [LABELS threaded e2e ...]
#                  [PCH qt|none])
# One GoogleTest executable registered with CTest test by test. Label "threaded" puts it
# into the ThreadSanitizer run (target quenlor_threaded_tests builds just those); "e2e" marks tests that start the real adb and simulated boxes.
set(QUENLOR_TEST_DEFINITIONS QUENLOR_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
  QUENLOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The tests' own code gains nothing from optimising; -O1 compiles it in about two thirds of
# -O2's time. Given after the build type's flags, so it holds in every build folder.
set(QUENLOR_TEST_COMPILE_OPTIONS -O1 CACHE STRING "Compile options of the tests' own files")
# GCC 12 takes libstdc++'s own string copies for overflows once they come from a precompiled
# header (the same lines pass without one); the tests run under AddressSanitizer, which sees
# real ones.
set(QUENLOR_TEST_PCH_OPTIONS)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(QUENLOR_TEST_PCH_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread
    -Wno-restrict)
endif()
# The options every target made of test code compiles with: the project's warnings and
# QUENLOR_TEST_COMPILE_OPTIONS.
function(quenlor_test_code target)
  quenlor_warnings(${target})
  target_compile_options(${target} PRIVATE ${QUENLOR_TEST_COMPILE_OPTIONS})
endfunction()
function(quenlor_add_test)
  cmake_parse_arguments(T "" "NAME;PCH" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # Its files compile in batches as one, as the programs' do (src/CMakeLists.txt).
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON)
  foreach(label IN LISTS T_LABELS)
    set_property(GLOBAL APPEND PROPERTY QUENLOR_TESTS_${label} ${T_NAME})
  endforeach()
  quenlor_test_code(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE quenlor_core GTest::gtest GTest::gtest_main ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE ${QUENLOR_TEST_DEFINITIONS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  # GoogleTest's header is most of what a small test file costs to compile: parse it once. A
  # precompiled header serves only compilations with its own flags, so the window's tests (Qt
  # builds position-independent) share one of their own; "none" for a test with flags of its own
  # (the Win32 window's, built for wide characters).
  set(pch quenlor_test_pch)
  if(T_PCH STREQUAL "qt")
    set(pch quenlor_test_qt_pch)
  elseif(T_PCH STREQUAL "none")
    set(pch "")
  endif()
  if(pch AND TARGET ${pch})
    target_precompile_headers(${T_NAME} REUSE_FROM ${pch})
    target_compile_options(${T_NAME} PRIVATE ${QUENLOR_TEST_PCH_OPTIONS})
  endif()
  if(WIN32)
    # Under wine the executables are run whole; CTest discovery would need wine at build time.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  else()
    # Test discovery writes property values unquoted, so a label list would be cut after its
    # first entry: the labels travel as one word ("e2e-threaded"), which ctest -L matches by
    # regular expression like separate labels.
    string(JOIN "-" joined_labels ${T_LABELS})
    gtest_discover_tests(${T_NAME} PROPERTIES LABELS "${joined_labels}" DISCOVERY_TIMEOUT 30)
  endif()
endfunction()
