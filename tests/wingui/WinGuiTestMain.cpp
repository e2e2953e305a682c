// The test programs' start: the thread set up for windows as the program's own is, on a
// desktop of the program's own. Test programs run side by side, and on one desktop the
// window another one shows takes the activation and with it the focus from this one's.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "WindowingThread.h"

namespace {

// Makes a desktop for this process and puts the calling thread on it, before the thread
// has a window: the windows it makes later belong to that desktop alone.
class OwnDesktop {
public:
    OwnDesktop() {
        const std::wstring name = L"quillmark-test-" + std::to_wstring(GetCurrentProcessId());
        FDesktop = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    }
    ~OwnDesktop() {
        if (FDesktop != nullptr) CloseDesktop(FDesktop);
    }
    OwnDesktop(const OwnDesktop&) = delete;
    OwnDesktop& operator=(const OwnDesktop&) = delete;

    bool TakeThread() const { return FDesktop != nullptr && SetThreadDesktop(FDesktop); }

private:
    HDESK FDesktop;
};

}  // namespace

int main(int argc, char** argv) {
    const OwnDesktop desktop;
    if (!desktop.TakeThread()) {
        std::fprintf(stderr, "No desktop of the test program's own (error %lu)\n", GetLastError());
        return 1;
    }
    const quillmark::wingui::WindowingThread windowing;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
