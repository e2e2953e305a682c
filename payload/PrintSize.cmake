# Prints the size of the built payload image against its 8 KB target.
file(SIZE ${BIN} size)
math(EXPR target "8 * 1024")
if(size GREATER target)
  message("payload: ${size} bytes (above the 8192-byte target)")
else()
  message("payload: ${size} bytes")
endif()
