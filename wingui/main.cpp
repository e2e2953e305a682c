// quillmark.exe: the main window; the program ends when it closes.
#include <windows.h>

#include "FormMain.h"
#include "Paths.h"
#include "Platform.h"
#include "ProgrammerPlatform.h"
#include "WindowingThread.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    quillmark::platform::RestrictLibrarySearch();
    const quillmark::wingui::WindowingThread windowing;
    quillmark::wingui::ModalRunner modals;
    quillmark::wingui::TFormMain form(modals, quillmark::RunningProgramPath());
    form.Show(showCommand);
    MSG message{};
    while (form.IsOpen() && GetMessageW(&message, nullptr, 0, 0) > 0) form.Deliver(message);
    return 0;
}
