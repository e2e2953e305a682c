#pragma once
// What a field keeps of text that arrives in it while the user edits: the key filter of
// the address fields and the typing limits. The rule looks at the text that arrives, not
// at the key or input method that brought it, so a keypad key held with Ctrl or a
// character composed from dead keys is filtered and counted like any other.
#include <optional>
#include <string>
#include <string_view>

#include "FormFields.h"

namespace quillmark {

enum class Arrival {
    Typed,   // from the keyboard or an input method
    Pasted,  // from the clipboard or dropped onto the field
};

// True when a typed character passes the key filter of the address fields: "0"-"9",
// "A"-"F", "a"-"f", and every code below 32 (control keys such as Backspace).
bool AddressKeyFilterPasses(char16_t character);

// The part of `inserted` that the field takes when it arrives in place of the selection,
// between the field's text before it (`head`) and after it (`tail`). Typed text loses the
// characters the field's key filter refuses; pasted text is not filtered. Then as many of
// the first characters are kept as the typing limit leaves room for, never half of a
// surrogate pair. Nothing when none is left: the field, and its selection, stay as they
// are. Text the program puts into a field (loaded, chosen in a dialog) is never passed
// here: it stays whole.
std::optional<std::u16string> AcceptedInsertion(TextField field, std::u16string_view head, std::u16string_view inserted,
                                                std::u16string_view tail, Arrival arrival);

}  // namespace quillmark
