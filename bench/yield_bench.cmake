# The real yield on an X display: the length of an idle yield and a typed key's delay.
cb_bench(bench_yield bench/yield_latency.cpp LIBS cbreal ${CMAKE_DL_LIBS})
