# Prints the size of the built payload image against its 8732-byte budget.
file(SIZE ${BIN} size)
if(size GREATER 8732)
  message("payload: ${size} bytes (above the 8732-byte budget)")
else()
  message("payload: ${size} bytes")
endif()
