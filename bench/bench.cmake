# Benchmarks (Google Benchmark). cb_bench(name sources... LIBS libraries...) adds one
# benchmark program to the program folder; every other bench/*.cmake file is included
# after this one, so each part of the program can keep its benchmarks in its own file.

function(cb_bench name)
  cmake_parse_arguments(BENCH "" "" "LIBS" ${ARGN})
  add_executable(${name} ${BENCH_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${BENCH_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE CLATTERBOX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# Reading every recording and loading it into OpenAL (the loopback device).
cb_bench(bench_load_recordings bench/load_recordings.cpp LIBS cbaudio cbreal)
# Stretching speech to each speech rate, and loading it again from memory.
cb_bench(bench_speech_rate bench/speech_rate.cpp LIBS cbaudio cbreal)

file(GLOB cb_bench_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
list(REMOVE_ITEM cb_bench_files ${CMAKE_CURRENT_LIST_FILE})
foreach(cb_bench_file IN LISTS cb_bench_files)
  include(${cb_bench_file})
endforeach()
