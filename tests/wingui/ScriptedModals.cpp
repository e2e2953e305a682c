#include "ScriptedModals.h"

#include <gtest/gtest.h>

#include "Unicode.h"
#include "Wnd.h"

namespace quillmark::test {

namespace {

// The double-NUL-ended filter list with "|" between its parts.
std::wstring FilterText(const wchar_t* filter) {
    std::wstring text;
    // Each step skips a part and its NUL; the empty part at the list's end stops the loop.
    for (const wchar_t* part = filter; part != nullptr && *part != L'\0'; part += wcslen(part) + 1) {
        if (!text.empty()) text += L'|';
        text += part;
    }
    return text;
}

bool WaitCursorShown() { return GetCursor() == LoadCursorW(nullptr, IDC_WAIT); }

}  // namespace

int ScriptedModals::RunMessageBox(HWND, const std::wstring& text, const std::wstring& caption, UINT type) {
    boxes.push_back({Utf8FromWide(caption), Utf8FromWide(text), type, WaitCursorShown()});
    if (boxAnswers.empty()) return IDOK;
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedModals::NextAnswer() {
    // An empty queue fails the test, while a queued nullopt is a cancel; the caller sees nullopt
    // for both.
    if (answers.empty()) {
        ADD_FAILURE() << "a dialog came up that the test did not expect";
        return std::nullopt;
    }
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
}

bool ScriptedModals::RunFileDialog(OPENFILENAMEW& dialog, wingui::FileDialogKind kind) {
    fileDialogs.push_back({kind, FilterText(dialog.lpstrFilter), Utf8FromWide(dialog.lpstrFile),
                           dialog.lpstrDefExt != nullptr ? dialog.lpstrDefExt : L"", dialog.Flags});
    const std::optional<std::string> answer = NextAnswer();
    if (!answer) return false;
    const std::wstring chosen = WideFromUtf8(*answer);
    if (chosen.size() >= dialog.nMaxFile) return false;
    wcscpy(dialog.lpstrFile, chosen.c_str());
    return true;
}

std::optional<std::wstring> ScriptedModals::RunFolderPicker(BROWSEINFOW& picker) {
    const auto* start = reinterpret_cast<const wchar_t*>(picker.lParam);
    folderPickers.push_back({picker.ulFlags, picker.lpszTitle != nullptr, start != nullptr ? Utf8FromWide(start) : ""});
    const std::optional<std::string> answer = NextAnswer();
    if (!answer) return std::nullopt;
    return WideFromUtf8(*answer);
}

}  // namespace quillmark::test
