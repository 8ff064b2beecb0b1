// The sanitizers' settings for every program of the sanitizer build, so that a program run
// by hand reports the same as under ctest: leaks are errors, undefined behaviour shows
// where it happened. ASAN_OPTIONS and UBSAN_OPTIONS still add to them.
extern "C" const char* __asan_default_options() { return "detect_leaks=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
