#include "HomebrewMenuResource.h"

#include <windows.h>

#include "Error.h"

namespace quillmark::wingui {

std::span<const std::uint8_t> HomebrewMenuResource() {
    HMODULE program = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(program, L"HOMEBREW_MENU", RT_RCDATA);
    HGLOBAL loaded = resource != nullptr ? LoadResource(program, resource) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) throw Error("The program lacks its resource HOMEBREW_MENU");
    return {static_cast<const std::uint8_t*>(bytes), SizeofResource(program, resource)};
}

}  // namespace quillmark::wingui
