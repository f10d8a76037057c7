# Shared CMake functions of the project.

# kk_core_library(NAME sources... DEPS libs...): one static library per folder of src/core.
function(kk_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(kk_${name} STATIC ${ARG_SOURCES})
  target_include_directories(kk_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src/core)
  target_link_libraries(kk_${name} PUBLIC ${ARG_DEPS})
  add_library(kk::${name} ALIAS kk_${name})
endfunction()

# add_core_test(NAME sources... DEPS libs...): a GoogleTest program whose tests show in CTest one by one.
# Tests find their fixtures through the KK_TEST_DATA definition (tests/data).
function(add_core_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                             KK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # One label (a list would be split into separate property arguments here): the subsystem, or "core".
  set(label core)
  if(ARG_LABELS)
    list(GET ARG_LABELS 0 label)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label})
endfunction()

# kk_add_fuzzer(NAME SOURCES ... DEPS ...): with KK_FUZZ a libFuzzer program; otherwise a replay program that
# runs every file of fuzz/corpus/NAME through the target as a test (crashing inputs found once stay fixed).
function(kk_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(KK_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  elseif(KK_BUILD_TESTS)
    add_executable(fuzz_replay_${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(fuzz_replay_${name} PRIVATE ${ARG_DEPS})
    add_test(NAME fuzz_replay_${name}
             COMMAND fuzz_replay_${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS "fuzz")
  endif()
endfunction()

# Adds every listed subfolder of the current folder that exists, so subsystems can arrive one by one.
# KK_SKIP lists subfolder names to leave out (for work on one subsystem while another is half-done).
set(KK_SKIP "" CACHE STRING "Subsystem folders to leave out of the build")
function(kk_add_existing_subdirectories)
  foreach(dir ${ARGN})
    if(dir IN_LIST KK_SKIP)
      continue()
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
