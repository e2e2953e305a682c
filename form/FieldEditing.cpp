#include "FieldEditing.h"

#include <algorithm>

namespace quillmark {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

std::u16string Filtered(std::u16string_view inserted) {
    std::u16string kept;
    std::copy_if(inserted.begin(), inserted.end(), std::back_inserter(kept), AddressKeyFilterPasses);
    return kept;
}

}  // namespace

bool AddressKeyFilterPasses(char16_t c) {
    return c < 32 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

std::optional<std::u16string> AcceptedInsertion(TextField field, std::u16string_view head, std::u16string_view inserted,
                                                std::u16string_view tail, Arrival arrival) {
    std::u16string kept =
        arrival == Arrival::Typed && IsAddressField(field) ? Filtered(inserted) : std::u16string(inserted);
    if (const std::size_t limit = TypingLimit(field); limit > 0) {
        const std::size_t room = limit - std::min(limit, head.size() + tail.size());
        if (kept.size() > room) {
            kept.resize(room);
            if (!kept.empty() && IsHighSurrogate(kept.back())) kept.pop_back();
        }
    }
    if (kept.empty()) return std::nullopt;
    return kept;
}

}  // namespace quillmark
