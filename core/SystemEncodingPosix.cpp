// POSIX implementation: iconv with the encoding of the user's LC_CTYPE locale.
#include "SystemEncoding.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#if __has_include(<xlocale.h>)
#include <xlocale.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace quillmark {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// The character-type locale named by the environment (LC_ALL, LC_CTYPE, LANG), read
// without touching the process's own locale.
class UserLocale {
public:
    UserLocale() : FHandle(::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {}
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    ~UserLocale() {
        if (IsKnown()) ::freelocale(FHandle);
    }
    // False for a locale the system does not know; it counts as "C".
    bool IsKnown() const { return FHandle != static_cast<locale_t>(0); }
    locale_t Get() const { return FHandle; }

private:
    locale_t FHandle;
};

std::string SystemCodeset() {
    const UserLocale locale;
    if (!locale.IsKnown()) return "ANSI_X3.4-1968";
    const std::string codeset = ::nl_langinfo_l(CODESET, locale.Get());
    return codeset.empty() ? std::string("ANSI_X3.4-1968") : codeset;
}

class Converter {
public:
    Converter(const std::string& to, const std::string& from) : FHandle(::iconv_open(to.c_str(), from.c_str())) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (IsOpen()) ::iconv_close(FHandle);
    }
    bool IsOpen() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole text; at a sequence that cannot be converted, emits the
    // replacement and skips one input character (skipUnit tells how many bytes).
    template <typename SkipUnit>
    std::string Convert(std::string_view text, std::string_view replacement, SkipUnit skipUnit) {
        std::string result;
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char buffer[256];
        while (inLeft > 0) {
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t status = ::iconv(FHandle, &in, &inLeft, &out, &outLeft);
            result.append(buffer, static_cast<std::size_t>(out - buffer));
            if (status != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            // EILSEQ or EINVAL: an unconvertible or cut-off character.
            const std::size_t skip = std::min(inLeft, skipUnit(std::string_view(in, inLeft)));
            in += skip;
            inLeft -= skip;
            result += replacement;
        }
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        ::iconv(FHandle, nullptr, nullptr, &out, &outLeft);
        result.append(buffer, static_cast<std::size_t>(out - buffer));
        return result;
    }

private:
    iconv_t FHandle;
};

// Length of the UTF-8 character that starts the text; a stray byte counts as one.
std::size_t Utf8CharacterLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    for (std::size_t i = 1; i < length; ++i)
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return i;
    return length;
}

// Without a converter only ASCII is known for sure.
std::string ReplaceNonAscii(std::string_view text, std::string_view replacement) {
    std::string result;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F)
            result += replacement;
        else
            result += c;
    }
    return result;
}

}  // namespace

std::string ToSystemEncoding(std::string_view utf8) {
    Converter converter(SystemCodeset(), "UTF-8");
    if (!converter.IsOpen()) return ReplaceNonAscii(utf8, "?");
    return converter.Convert(utf8, "?", Utf8CharacterLength);
}

std::string FromSystemEncoding(std::string_view text8) {
    Converter converter("UTF-8", SystemCodeset());
    if (!converter.IsOpen()) return ReplaceNonAscii(text8, kReplacementCharacter);
    return converter.Convert(text8, kReplacementCharacter, [](std::string_view) { return std::size_t{1}; });
}

std::string SystemEncodingName() { return SystemCodeset(); }

bool SystemEncodingIsMultiByte() {
    const UserLocale locale;
    if (!locale.IsKnown()) return false;
    // MB_CUR_MAX follows the calling thread's locale.
    const locale_t previous = ::uselocale(locale.Get());
    const bool multiByte = MB_CUR_MAX > 1;
    ::uselocale(previous);
    return multiByte;
}

}  // namespace quillmark
