#include "TestSupportWindows.h"

#include <windows.h>

#include <stdexcept>

#include "TestSupport.h"
#include "Unicode.h"
#include "WindowsText.h"

namespace quillmark::test {

std::string ReasonFileNotFound() { return windows::SystemMessage(ERROR_FILE_NOT_FOUND); }
std::string ReasonPathNotFound() { return windows::SystemMessage(ERROR_PATH_NOT_FOUND); }

HeldFile::HeldFile(const std::string& path, unsigned long access, unsigned long shareMode)
    : FHandle(CreateFileW(WideFromUtf8(path).c_str(), access, shareMode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr)) {
    if (FHandle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path);
}

HeldFile::~HeldFile() { CloseHandle(FHandle); }

}  // namespace quillmark::test
