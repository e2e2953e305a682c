// Settings the sanitizer run-times read at start-up, linked into every program of a
// sanitizer build. The environment (ASAN_OPTIONS and so on) can still override them.
#define QUILLMARK_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used)) const char*

// Any report is a failure; leaks are looked for at exit.
QUILLMARK_SANITIZER_HOOK __asan_default_options() {
    return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
           "strict_init_order=1";
}

QUILLMARK_SANITIZER_HOOK __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

QUILLMARK_SANITIZER_HOOK __tsan_default_options() { return "halt_on_error=1:second_deadlock_stack=1"; }

// Qt and GLib are not built with ThreadSanitizer: their locks are invisible to it, so what
// their own code allocates and frees on their threads is left out. Our code stays checked.
QUILLMARK_SANITIZER_HOOK __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n";
}
