// The sanitizers' settings for every program of the sanitizer build, so that a program run
// by hand reports the same as under ctest: leaks are errors, undefined behaviour shows
// where it happened. ASAN_OPTIONS and UBSAN_OPTIONS still add to them.
extern "C" const char* __asan_default_options() { return "detect_leaks=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }

// libsndfile 1.2's Ogg Vorbis reader leaves the stream's header tables allocated when a
// damaged file fails part-way through its headers (the file is closed; the memory inside
// libvorbis is not freed). That is the library's, not ours, so it is not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }
