#include "Common.h"

#include "Error.h"
#include "Paths.h"
#include "Platform.h"

namespace quillmark {

std::int32_t ChooseInt(bool flag, std::int32_t ifTrue, std::int32_t ifFalse) { return flag ? ifTrue : ifFalse; }

std::uint64_t GetFileSize(const std::string& path) {
    std::uint64_t size = 0;
    std::string reason;
    if (!platform::OpenedFileSize(path, size, reason)) throw Error("Cannot open file \"" + path + "\". " + reason);
    return size;
}

std::string DirectoryPart(const std::string& fileName) {
    for (std::size_t i = fileName.size(); i > 0; --i)
        if (IsPathDelimiter(fileName[i - 1])) return fileName.substr(0, i);
    return {};
}

}  // namespace quillmark
