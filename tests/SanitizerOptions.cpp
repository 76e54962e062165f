// The sanitizers' options of every test program of a sanitized build, built into it: a bare
// ctest, or a test program run by hand, holds the tests to the same rules as the test command.
// Options in the environment still come first.

// The tests that ask for more memory than there is expect an exception, not an abort.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=1:allocator_may_return_null=1";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
