# Writes a C++ source that holds the bytes of INPUT as the array behind HomebrewMenuPayload().
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from the built payload; do not edit.
#include \"HomebrewMenu.h\"

namespace quillmark {
namespace {
const std::uint8_t kPayload[${size}] = {
${bytes}
};
}

std::span<const std::uint8_t> HomebrewMenuPayload() { return kPayload; }
}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
