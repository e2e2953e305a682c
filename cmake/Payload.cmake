# Builds the device payload with the ARM toolchain as a separate CMake project and
# exposes its outputs to the host build:
#   target  payload_image      (build it before anything that reads the payload)
#   vars    QUILLMARK_PAYLOAD_BIN, QUILLMARK_PAYLOAD_ELF, QUILLMARK_PAYLOAD_MAP
include(ExternalProject)

set(QUILLMARK_PAYLOAD_BUILD_DIR ${CMAKE_BINARY_DIR}/payload-build)
set(QUILLMARK_PAYLOAD_BIN ${QUILLMARK_PAYLOAD_BUILD_DIR}/payload.bin)
set(QUILLMARK_PAYLOAD_ELF ${QUILLMARK_PAYLOAD_BUILD_DIR}/payload.elf)
set(QUILLMARK_PAYLOAD_MAP ${QUILLMARK_PAYLOAD_BUILD_DIR}/payload.map)

ExternalProject_Add(payload_image
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/payload
  BINARY_DIR ${QUILLMARK_PAYLOAD_BUILD_DIR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/payload/arm-none-eabi.cmake
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DQUILLMARK_WERROR=${QUILLMARK_WERROR}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${QUILLMARK_PAYLOAD_BIN} ${QUILLMARK_PAYLOAD_ELF} ${QUILLMARK_PAYLOAD_MAP}
  USES_TERMINAL_BUILD ON
)
