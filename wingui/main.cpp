// quillmark.exe: the main window; the program ends when it closes.
#include <windows.h>

#include "FormMain.h"
#include "Platform.h"
#include "Unicode.h"
#include "WindowingThread.h"

namespace {

std::string ExecutablePath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return quillmark::Utf8FromWide(path);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    quillmark::platform::RestrictLibrarySearch();
    const quillmark::wingui::WindowingThread windowing;
    quillmark::wingui::ModalRunner modals;
    quillmark::wingui::TFormMain form(modals, ExecutablePath());
    form.Show(showCommand);
    MSG message{};
    while (form.IsOpen() && GetMessageW(&message, nullptr, 0, 0) > 0) form.Deliver(message);
    return 0;
}
