# Figures of the real programs: the game measured from outside (through the end-to-end
# harness of tests/e2e), and the output buffering of the shipped OpenAL Soft settings.
cb_bench(bench_real_game bench/real_game.cpp
  tests/e2e/harness.cpp tests/e2e/process.cpp tests/e2e/capture.cpp tests/e2e/listen.cpp
  LIBS cbaudio cbreal GTest::gtest)
target_include_directories(bench_real_game PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(bench_real_game clatterbox)
cb_bench(bench_output_latency bench/output_latency.cpp LIBS cbreal)
