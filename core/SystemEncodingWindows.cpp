// Windows implementation: the ANSI code page (CP_ACP).
#include "SystemEncoding.h"

#include <windows.h>

#include "Unicode.h"
#include "WindowsText.h"

namespace quillmark {
namespace {

constexpr wchar_t kReplacementCharacter = 0xFFFD;

// No ANSI code page holds a character beyond U+FFFF: a surrogate pair (or a lone
// surrogate) becomes one U+FFFD, so that it turns into one "?" like any other character
// the code page lacks.
std::wstring WithoutSurrogates(std::wstring_view wide) {
    std::wstring result;
    result.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        if (IsHighSurrogate(c) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) ++i;
        result += IsSurrogate(c) ? kReplacementCharacter : c;
    }
    return result;
}

}  // namespace

std::string ToSystemEncoding(std::string_view utf8) {
    // A system set to UTF-8 holds characters beyond U+FFFF as they are.
    const std::wstring wide = WideFromUtf8(utf8);
    return windows::CodePageFromWide(windows::IsUnicodeCodePage(CP_ACP) ? wide : WithoutSurrogates(wide), CP_ACP);
}

std::string FromSystemEncoding(std::string_view text8) {
    return Utf8FromWide(windows::WideFromCodePage(text8, CP_ACP));
}

std::string SystemEncodingName() { return "code page " + std::to_string(GetACP()); }

bool SystemEncodingIsMultiByte() {
    CPINFO info{};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
}

}  // namespace quillmark
