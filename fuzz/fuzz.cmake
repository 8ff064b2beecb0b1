# The sanitizer build: clang's address and undefined-behaviour checks on the shared
# libraries, a libFuzzer program for every reader of outside data, and the soak test.
# Each fuzz target also runs briefly as a test; scripts/fuzz runs them for longer.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The sanitizer build needs clang: configure it with CC=clang CXX=clang++")
endif()

# Undefined behaviour stops the program, so that a fuzz target or the soak test fails on it.
set(CB_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
foreach(library cbplatform cbfake cbaudio cbscorecodec cbscoreboard cbjoymap cbgame cbserver cbtestsupport)
  target_compile_options(${library} PRIVATE ${CB_SANITIZE} -fsanitize=fuzzer-no-link)
endforeach()

enable_testing()

set(CB_FUZZ_FINDINGS ${CMAKE_SOURCE_DIR}/fuzz/findings)
set(CB_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz target runs as a test")

file(GLOB CB_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
foreach(source ${CB_FUZZ_SOURCES})
  get_filename_component(target ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${target})
  set(extra_sources)
  if(name STREQUAL "joystick")
    # The set-up tool's list texts.
    set(extra_sources ${CMAKE_SOURCE_DIR}/joystick/tool/assignments.cpp)
  endif()
  add_executable(${target} ${source} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_support.cpp
    ${CMAKE_SOURCE_DIR}/fuzz/sanitizer_defaults.cpp ${extra_sources})
  target_compile_options(${target} PRIVATE ${CB_SANITIZE} -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE ${CB_SANITIZE} -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE cbgame cbfake cbserver cbtestsupport)

  # The short run: the seed corpus, then new inputs for a few seconds. New inputs go to a
  # corpus of its own in the build folder (the long runs' corpus would take the short run
  # longer to replay than it may last); crash files to fuzz/findings.
  set(work ${CMAKE_BINARY_DIR}/fuzz-short/${name})
  file(MAKE_DIRECTORY ${work} ${CB_FUZZ_FINDINGS})
  set(options -max_total_time=${CB_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
      -artifact_prefix=${CB_FUZZ_FINDINGS}/${name}-)
  if(EXISTS ${CMAKE_SOURCE_DIR}/fuzz/dict/${name}.dict)
    list(APPEND options -dict=${CMAKE_SOURCE_DIR}/fuzz/dict/${name}.dict)
  endif()
  add_test(NAME fuzz_${name}
    COMMAND ${target} ${options} ${work} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(fuzz_${name} PROPERTIES
    LABELS fuzz
    TIMEOUT 300
    ENVIRONMENT "CLATTERBOX_SOURCE=${CMAKE_SOURCE_DIR}")
endforeach()

# The soak test: thousands of random games on the fake machine under the sanitizers. Leaks
# count as errors (sanitizer_defaults.cpp; the list of the test's properties cannot carry
# a third variable).
include(GoogleTest)
include(${CMAKE_SOURCE_DIR}/tests/tests.cmake)
cb_test_folder(soak cbgame cbfake cbtestsupport TIMEOUT 1800)
if(TARGET test_soak)
  target_sources(test_soak PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/sanitizer_defaults.cpp)
  target_compile_options(test_soak PRIVATE ${CB_SANITIZE})
  target_link_options(test_soak PRIVATE ${CB_SANITIZE})
endif()
