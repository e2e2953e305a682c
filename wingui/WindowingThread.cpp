/*
 * Ties COM start-up and shutdown on one thread to an object's lifetime, so the object must be
 * created and destroyed on that thread.
 */
#include "WindowingThread.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

namespace quillmark::wingui {

WindowingThread::WindowingThread() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

WindowingThread::~WindowingThread() { CoUninitialize(); }

}  // namespace quillmark::wingui
