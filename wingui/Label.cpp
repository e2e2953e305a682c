#include "Label.h"

namespace quillmark::wingui {

void Label::Create(HWND parent, int id, const std::string& text) {
    // The texts are shown as they stand: "&" marks no access key.
    CreateControl(L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0, parent, id, text);
}

}  // namespace quillmark::wingui
