#pragma once
// The one place where the window's modal boxes and dialogs are run. The window prepares a
// box or dialog completely and hands it over; tests replace this runner to look at what
// was prepared and answer without blocking.
#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <optional>
#include <string>

namespace quillmark::wingui {

enum class FileDialogKind { Open, Save };

class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Shows the message box until the user closes it; the button pressed (IDOK, ...).
    virtual int RunMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);
    // Shows the open or save dialog; true when the user confirmed a file, whose full path
    // the dialog then holds in lpstrFile.
    virtual bool RunFileDialog(OPENFILENAMEW& dialog, FileDialogKind kind);
    // Shows the folder picker; the chosen folder, or nothing when the user cancels.
    virtual std::optional<std::wstring> RunFolderPicker(BROWSEINFOW& picker);
};

}  // namespace quillmark::wingui
