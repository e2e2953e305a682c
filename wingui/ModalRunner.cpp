#include "ModalRunner.h"

namespace quillmark::wingui {

int ModalRunner::RunMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

bool ModalRunner::RunFileDialog(OPENFILENAMEW& dialog, FileDialogKind kind) {
    return (kind == FileDialogKind::Open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog)) != FALSE;
}

std::optional<std::wstring> ModalRunner::RunFolderPicker(BROWSEINFOW& picker) {
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&picker);
    if (chosen == nullptr) return std::nullopt;
    std::wstring path(MAX_PATH, L'\0');
    const bool isFolder = SHGetPathFromIDListW(chosen, path.data()) != FALSE;
    CoTaskMemFree(chosen);
    if (!isFolder) return std::nullopt;
    path.resize(path.find(L'\0'));
    return path;
}

}  // namespace quillmark::wingui
