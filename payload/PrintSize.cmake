# Prints the size of the built payload image; the link has already failed if it passes
# its budget.
file(SIZE ${BIN} size)
message("payload: ${size} bytes")
