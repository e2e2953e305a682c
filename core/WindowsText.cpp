#include "WindowsText.h"

#include <windows.h>

#include "Unicode.h"

namespace quillmark::windows {

std::wstring WideFromCodePage(std::string_view text, unsigned codePage) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

bool IsUnicodeCodePage(unsigned codePage) {
    if (codePage == CP_ACP) codePage = GetACP();
    return codePage == CP_UTF8 || codePage == CP_UTF7;
}

std::string CodePageFromWide(std::wstring_view wide, unsigned codePage) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    // The Unicode code pages hold every character and take neither flags nor a default
    // character: with them the conversion would fail and give nothing.
    const bool unicode = IsUnicodeCodePage(codePage);
    const DWORD flags = unicode ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* const unknown = unicode ? nullptr : "?";
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, unknown, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, text.data(), length, unknown, nullptr);
    return text;
}

std::string SystemMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message(buffer != nullptr ? buffer : L"", length);
    LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty()) return "Error " + std::to_string(code);
    return Utf8FromWide(message);
}

}  // namespace quillmark::windows
