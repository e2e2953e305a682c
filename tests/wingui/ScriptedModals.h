#pragma once
// Answers the window's boxes and dialogs without showing them: every box is recorded and
// closed with the next scripted button or OK; file dialogs and the folder picker take the
// next scripted answer (nothing: the user cancels). An unscripted dialog fails the test.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ModalRunner.h"

namespace quillmark::test {

struct RecordedBox {
    std::string caption;
    std::string text;
    UINT type;
    bool busy;  // the wait cursor stood while the box was up
};

struct RecordedFolderPicker {
    UINT flags;
    bool hasTitle;
    std::string startFolder;  // empty: no folder preselected
};

struct RecordedFileDialog {
    wingui::FileDialogKind kind;
    std::wstring filter;  // the display texts and patterns, "|" between them
    std::string initialName;
    std::wstring defaultExtension;
    DWORD flags;
};

class ScriptedModals : public wingui::ModalRunner {
public:
    int RunMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) override;
    bool RunFileDialog(OPENFILENAMEW& dialog, wingui::FileDialogKind kind) override;
    std::optional<std::wstring> RunFolderPicker(BROWSEINFOW& picker) override;

    std::vector<RecordedBox> boxes;
    std::vector<RecordedFileDialog> fileDialogs;
    std::vector<RecordedFolderPicker> folderPickers;
    // Answers for the dialogs, in the order they come up.
    std::deque<std::optional<std::string>> answers;
    // The buttons that close the message boxes (IDYES, IDNO), in the order they come up;
    // IDOK once none is left.
    std::deque<int> boxAnswers;

private:
    std::optional<std::string> NextAnswer();
};

}  // namespace quillmark::test
