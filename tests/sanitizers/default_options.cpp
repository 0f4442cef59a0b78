// The sanitizer tree's options, built into each of its programs: reports go to files under the tree's
// sanitizer-reports/ (one per process, asan.<pid> or ubsan.<pid>) whatever environment a process was given,
// so a finding in a child program whose output a test discards is still seen. ASAN_OPTIONS, LSAN_OPTIONS and
// UBSAN_OPTIONS add to or override these (log_path=stderr, say, for a run by hand).

extern "C" {

const char* __asan_default_options()
{
    return "detect_leaks=1:check_initialization_order=1:log_path=" AMPORA_SANITIZER_REPORTS "/asan";
}

const char* __lsan_default_options() { return "suppressions=" AMPORA_SANITIZER_SUPPRESSIONS; }

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:log_path=" AMPORA_SANITIZER_REPORTS "/ubsan";
}
}
