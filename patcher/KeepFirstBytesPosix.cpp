// Linux and macOS: head(1) in any POSIX shell.
#include "KeepFirstBytes.h"

namespace quillmark {

std::string KeepFirstBytesCommand(std::size_t count, std::string_view from, std::string_view to) {
    return "head -c " + std::to_string(count) + " " + std::string(from) + " > " + std::string(to);
}

}  // namespace quillmark
