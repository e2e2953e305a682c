// What a field keeps of typed and pasted text: the address fields' key filter, the typing
// limits and the cut of a paste, whatever key or input method brought the text.
#include <gtest/gtest.h>

#include "FieldEditing.h"

namespace quillmark {
namespace {

using enum TextField;
using enum Arrival;

TEST(FieldEditing, KeepsWhatTheFilterAndTheLimitLeave) {
    const struct {
        TextField field;
        std::u16string head;
        std::u16string inserted;
        std::u16string tail;
        Arrival arrival;
        std::optional<std::u16string> kept;
    } cases[] = {
        // Typed into an address field: hex digits of either case pass, all else goes.
        {FileSystemAddr1, u"", u"0xg 801A\u00E4\uFF10F", u"", Typed, u"0801AF"},
        {FirmwareAddr4, u"0801", u"g", u"", Typed, std::nullopt},
        // What Ctrl with keypad keys types, and a character composed from a dead key.
        {FirmwareAddr1, u"08", u"+", u"", Typed, std::nullopt},
        {FirmwareAddr1, u"08", u".", u"", Typed, std::nullopt},
        {FileSystemAddr3, u"08", u"\u00E9", u"", Typed, std::nullopt},
        // An input method may commit several characters at once.
        {FileSystemAddr2, u"", u"1x2", u"", Typed, u"12"},
        // Pasted text is not filtered, only cut to the room left.
        {FirmwareAddr2, u"", u"0x08020000", u"", Pasted, u"0x080200"},
        {FirmwareAddr2, u"08", u"ABCDEFGH", u"02", Pasted, u"ABCD"},
        {FirmwareAddr2, u"12345678", u"9", u"", Pasted, std::nullopt},
        // Size and name fields take any character, up to 8 and 32.
        {FileSystemSize1, u"", u"15 MB xyz!", u"", Typed, u"15 MB xy"},
        {FirmwareName1, u"", std::u16string(40, u'N'), u"", Typed, std::u16string(32, u'N')},
        {FirmwareName1, std::u16string(31, u'N'), u"\u00E9\u00E9", u"", Typed, u"\u00E9"},
        // A loaded text beyond the limit takes no more, and a pair is never split.
        {FirmwareName2, std::u16string(40, u'L'), u"M", u"", Typed, std::nullopt},
        {FirmwareName3, std::u16string(31, u'N'), u"\U0001F600", u"", Pasted, std::nullopt},
        {FirmwareName3, std::u16string(30, u'N'), u"\U0001F600!", u"", Pasted, u"\U0001F600"},
        // The path fields have no limit.
        {FileInput, u"", std::u16string(40000, u'p'), u"", Pasted, std::u16string(40000, u'p')},
    };
    for (const auto& entry : cases) {
        const auto kept = AcceptedInsertion(entry.field, entry.head, entry.inserted, entry.tail, entry.arrival);
        EXPECT_EQ(kept, entry.kept) << SettingsKey(entry.field) << " + " << entry.inserted.size() << " units";
    }
}

TEST(FieldEditing, KeyFilterPassesHexDigitsAndControlCodesOnly) {
    std::u16string passed;
    for (char16_t code = 0; code < 0x200; ++code)
        if (code >= 32 && AddressKeyFilterPasses(code)) passed += code;
    EXPECT_EQ(passed, u"0123456789ABCDEFabcdef");
    EXPECT_TRUE(AddressKeyFilterPasses(u'\b'));
    EXPECT_FALSE(AddressKeyFilterPasses(u'\uFF10')) << "a full-width digit";
}

}  // namespace
}  // namespace quillmark
