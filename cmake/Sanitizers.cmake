# Sanitizer and fuzzing builds of the host code; the payload sub-build is not affected.
#   QUILLMARK_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer (with leak checks);
#                       any report ends the program with a failure.
#   QUILLMARK_FUZZ      clang only: the same sanitizers plus libFuzzer's coverage, and the
#                       fuzz-* programs of tests/fuzz.
#   QUILLMARK_THREAD_SANITIZE  ThreadSanitizer, for the tests whose code runs on more than one
#                       thread; any report ends the program with a failure.
if(QUILLMARK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUILLMARK_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(QUILLMARK_THREAD_SANITIZE AND (QUILLMARK_SANITIZE OR QUILLMARK_FUZZ))
  message(FATAL_ERROR "QUILLMARK_THREAD_SANITIZE cannot be combined with QUILLMARK_SANITIZE or QUILLMARK_FUZZ")
endif()

if(QUILLMARK_SANITIZE OR QUILLMARK_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  # Out-of-range indexes into std::span, std::vector and std::string stop the program too,
  # also where they stay inside an allocation that AddressSanitizer would not flag.
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
elseif(QUILLMARK_THREAD_SANITIZE)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(QUILLMARK_SANITIZE OR QUILLMARK_FUZZ OR QUILLMARK_THREAD_SANITIZE)
  # The report settings travel inside every program, so a test started by hand or by
  # ctest behaves the same.
  add_library(quillmark_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizers/SanitizerOptions.cpp)
  link_libraries(quillmark_sanitizer_options)
  # The run-times look these up in the program's dynamic symbols.
  add_link_options(-Wl,--export-dynamic-symbol=__*_default_options -Wl,--export-dynamic-symbol=__*_default_suppressions)
endif()
