#pragma once
// The main window in plain Win32: it draws the form model's controls and forwards what the
// user does to the model, which decides everything else.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Button.h"
#include "ComboBox.h"
#include "Edit.h"
#include "FormModel.h"
#include "FormView.h"
#include "ModalRunner.h"
#include "ProgressBar.h"
#include "Tooltip.h"
#include "Wnd.h"

namespace quillmark::wingui {

class TFormMain : public Wnd, private FormView {
public:
    // The settings file is found from the executable named here.
    TFormMain(ModalRunner& modals, const std::string& executablePath);
    ~TFormMain() override;

    // Loads the settings and shows the window centred on its monitor's work area.
    void Show(int showCommand = SW_SHOWNORMAL);
    // False once the window has closed.
    bool IsOpen() const { return Handle() != nullptr; }
    // Hands a message of this thread's queue to the window, with the keyboard's dialog
    // navigation (Tab, Enter on a focused button).
    void Deliver(MSG& message);

    // A control by its designed name ("EditFileInput", "ButtonPatch"); null for none.
    HWND FindControl(std::string_view name) const;
    // The hint the mouse would show over the named control; empty for none.
    std::string HintOf(std::string_view name) const;
    const FormModel& Model() const { return *FModel; }

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    template <typename Control, typename... Arguments>
    Control& Add(Arguments&&... arguments);
    void CreateControls();
    void ConnectControls();
    void ApplyDpi();
    void Layout();
    void PressFocusedButton();
    void BrowseFile(TextField field, FileDialogKind kind);
    void BrowseFolder(TextField field);
    Wnd* Control(std::string_view name) const;
    Edit& EditOf(TextField field) const;
    Button& ButtonNamed(std::string_view name) const;
    SIZE MinimumOuterSize() const;
    WindowSize OuterSize() const;
    void Place(const WindowRect& placement);

    // FormView
    void ShowText(TextField field, const std::string& text) override;
    void ShowResetMode(int index) override;
    void ShowButtons(const ActionButtons& buttons) override;
    void ShowBusy(bool busy) override;
    void ShowProgress(std::int32_t current, std::int32_t total) override;
    void ShowInformation(const std::string& text) override;
    void ShowErrorReport(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void PostToWindowThread(std::function<void()> call) override;
    void CloseWindow() override;
    void HandleEventsUntil(const std::function<bool()>& done) override;

    ModalRunner& FModals;
    // By the designed control order.
    std::vector<std::unique_ptr<Wnd>> FControls;
    Tooltip FHints;
    HFONT FFont = nullptr;
    HWND FFocusOnActivation = nullptr;
    bool FBusy = false;
    std::unique_ptr<FormModel> FModel;
};

}  // namespace quillmark::wingui
