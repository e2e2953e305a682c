#pragma once
// A single-line text field. Text the program sets is taken whole; what the user types,
// composes or pastes goes through acceptInsertion first, which may shorten or refuse it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Wnd.h"

namespace quillmark::wingui {

struct Edit : Wnd {
    void Create(HWND parent, int id);
    void OnCommand(WORD code) override;

    // The text changed, however (UTF-8).
    std::function<void(const std::string&)> onTextChanged;
    // What the field takes of `inserted`, arriving in place of the selection between
    // `head` and `tail`; nothing leaves the field as it is. `typed` is false for pasted
    // text. Unset: the field takes everything.
    std::function<std::optional<std::wstring>(std::wstring_view head, std::wstring_view inserted,
                                              std::wstring_view tail, bool typed)>
        acceptInsertion;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Insert(std::wstring inserted, bool typed);
    bool InsertComposition();
    // A typed character outside the basic plane comes as two WM_CHAR messages.
    wchar_t FHighSurrogate = 0;
};

}  // namespace quillmark::wingui
