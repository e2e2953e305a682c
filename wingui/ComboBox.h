#pragma once
// A drop-down list from which the user selects an entry; no typing.
#include <functional>

#include "Wnd.h"

namespace quillmark::wingui {

struct ComboBox : Wnd {
    void Create(HWND parent, int id);
    void AddItem(const std::string& text);
    // The selected entry's index; -1 selects none.
    void SetSelected(int index);
    int Selected() const;
    // The height of the closed list: the selection field with its frame.
    void SetFieldHeight(int height);
    void OnCommand(WORD code) override;

    // The user selected another entry.
    std::function<void(int)> onSelectionChanged;
};

}  // namespace quillmark::wingui
