# A Windows build made on Linux (cmake/mingw-w64-x86_64.cmake): its tests, and the build
# steps that run a built program, go through Wine in a prefix of the build's own.
find_program(QUILLMARK_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(QUILLMARK_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_SOURCE_DIR}/cmake/run-under-wine ${QUILLMARK_WINE} ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
# Tests are listed when ctest runs, so building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
