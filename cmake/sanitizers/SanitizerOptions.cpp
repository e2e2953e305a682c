// Settings the sanitizer run-times read at start-up, linked into every program of a
// sanitizer build. The environment (ASAN_OPTIONS and so on) can still override them.
#define QUILLMARK_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used)) const char*

// Any report is a failure; leaks are looked for at exit.
QUILLMARK_SANITIZER_HOOK __asan_default_options() {
    return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
           "strict_init_order=1";
}

QUILLMARK_SANITIZER_HOOK __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
