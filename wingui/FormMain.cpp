#include "FormMain.h"

#include <commctrl.h>
#include <shellscalingapi.h>

#include <algorithm>

#include "BoxTexts.h"
#include "FieldEditing.h"
#include "FormLayout.h"
#include "FormPaths.h"
#include "HomebrewMenu.h"
#include "Label.h"
#include "Paths.h"
#include "Resources.h"
#include "Unicode.h"
#include "WindowPlacement.h"

namespace quillmark::wingui {

namespace {

constexpr wchar_t kWindowClass[] = L"TFormMain";
// The design's pixels are those of a monitor at 96 pixels per inch.
constexpr int kDesignDpi = 96;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kFirstControlId = 100;
// A call posted from another thread; lParam owns a std::function<void()>.
constexpr UINT kPostedCall = WM_APP + 1;
// The open drop-down list's height below the closed list.
constexpr int kDropDownHeight = 100;
// Tahoma 8 pt: 11 pixels at 96 pixels per inch.
constexpr int kFontPoints = 8;

// Both entries list every file.
constexpr wchar_t kFirmwareFilter[] = L"Game & Watch Firmware (*.bin)\0*.*\0All Files (*.*)\0*.*\0";
// Room for the longest path the system takes.
constexpr DWORD kPathCapacity = 32768;

int Scaled(int designPixels, UINT dpi) { return MulDiv(designPixels, static_cast<int>(dpi), kDesignDpi); }

RECT Scaled(const WindowRect& design, UINT dpi) {
    const int left = Scaled(design.left, dpi), top = Scaled(design.top, dpi);
    return {left, top, left + Scaled(design.width, dpi), top + Scaled(design.height, dpi)};
}

std::u16string_view Utf16(std::wstring_view text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

bool IsUserInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

RECT WorkAreaOf(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// The folder picker starts at the folder it is given and stands in the middle of its
// monitor's work area.
int CALLBACK FolderPickerEvent(HWND picker, UINT message, LPARAM, LPARAM startFolder) {
    if (message != BFFM_INITIALIZED) return 0;
    if (startFolder != 0) SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, startFolder);
    const RECT work = WorkAreaOf(picker);
    RECT outer{};
    GetWindowRect(picker, &outer);
    SetWindowPos(picker, nullptr, (work.left + work.right - (outer.right - outer.left)) / 2,
                 (work.top + work.bottom - (outer.bottom - outer.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

}  // namespace

TFormMain::TFormMain(ModalRunner& modals, const std::string& executablePath) : FModals(modals) {
    CreateTopLevel(kWindowClass, LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(QUILLMARK_ICON)), kWindowStyle,
                   kApplicationTitle, RECT{});
    CreateControls();
    FHints.Create(Handle());
    ConnectControls();
    ApplyDpi();
    // The window at its designed size: from here on its smallest.
    const SIZE minimum = MinimumOuterSize();
    SetWindowPos(Handle(), nullptr, 0, 0, minimum.cx, minimum.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FModel = std::make_unique<FormModel>(static_cast<FormView&>(*this), executablePath);
}

TFormMain::~TFormMain() {
    // The controls go first, while the window they stand in still exists.
    FModel.reset();
    FControls.clear();
    if (FFont != nullptr) DeleteObject(FFont);
}

// Makes a control of that kind in the window and keeps it with the others.
template <typename Control, typename... Arguments>
Control& TFormMain::Add(Arguments&&... arguments) {
    auto control = std::make_unique<Control>();
    control->Create(Handle(), std::forward<Arguments>(arguments)...);
    Control& made = *control;
    FControls.push_back(std::move(control));
    return made;
}

void TFormMain::CreateControls() {
    const auto design = FormDesign();
    for (std::size_t index = 0; index < design.size(); ++index) {
        const ControlDesign& control = design[index];
        const int id = kFirstControlId + static_cast<int>(index);
        switch (control.kind) {
            case ControlKind::Label:
                Add<Label>(id, control.text);
                break;
            case ControlKind::Edit:
                Add<Edit>(id);
                break;
            case ControlKind::Button:
                Add<Button>(id, control.text);
                break;
            case ControlKind::ResetModeList: {
                ComboBox& list = Add<ComboBox>(id);
                for (const char* entry : kResetModeNames) list.AddItem(entry);
                break;
            }
            case ControlKind::ProgressBar:
                Add<ProgressBar>(id);
                break;
        }
    }
}

void TFormMain::ConnectControls() {
    for (const TextField field : AllTextFields()) {
        Edit& edit = EditOf(field);
        // The model learns of every change; it skips those it made itself.
        edit.onTextChanged = [this, field](const std::string& text) {
            if (FModel) FModel->TextChanged(field, text);
        };
        edit.acceptInsertion = [field](std::wstring_view head, std::wstring_view inserted, std::wstring_view tail,
                                       bool typed) -> std::optional<std::wstring> {
            const auto accepted = AcceptedInsertion(field, Utf16(head), Utf16(inserted), Utf16(tail),
                                                    typed ? Arrival::Typed : Arrival::Pasted);
            if (!accepted) return std::nullopt;
            return std::wstring(accepted->begin(), accepted->end());
        };
        if (const std::string hint = FieldHint(field); !hint.empty()) FHints.AddControl(edit, hint);
    }
    static_cast<ComboBox*>(Control("ComboBoxResetMode"))->onSelectionChanged = [this](int index) {
        FModel->ResetModeChanged(index);
    };

    ButtonNamed("ButtonBrowseFileInput").onClick = [this] {
        FModel->RunHandler([this] { BrowseFile(TextField::FileInput, FileDialogKind::Open); });
    };
    ButtonNamed("ButtonBrowseFileOutput").onClick = [this] {
        FModel->RunHandler([this] { BrowseFile(TextField::FileOutput, FileDialogKind::Save); });
    };
    ButtonNamed("ButtonBrowseCubeProgPath").onClick = [this] {
        FModel->RunHandler([this] { BrowseFolder(TextField::CubeProgPath); });
    };
    ButtonNamed("ButtonPatch").onClick = [this] { FModel->ButtonPatchClick(HomebrewMenuPayload()); };
    ButtonNamed("ButtonUpload").onClick = [this] { FModel->ButtonUploadClick(HomebrewMenuPayload()); };
    ButtonNamed("ButtonAbout").onClick = [this] { FModel->ButtonAboutClick(); };
    // A disabled button takes no mouse input: its hint belongs to the window's area under it.
    FHints.AddArea(ButtonNamed("ButtonPatch"), {});
    FHints.AddArea(ButtonNamed("ButtonUpload"), {});
}

void TFormMain::ApplyDpi() {
    const UINT dpi = GetDpiForWindow(Handle());
    if (FFont != nullptr) DeleteObject(FFont);
    FFont = CreateFontW(-MulDiv(kFontPoints, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    for (const auto& control : FControls) control->SetFont(FFont);
    FHints.SetFont(FFont);
    static_cast<ComboBox*>(Control("ComboBoxResetMode"))->SetFieldHeight(Scaled(21, dpi));
    Layout();
}

void TFormMain::Layout() {
    RECT client{};
    GetClientRect(Handle(), &client);
    // Minimised: nothing to lay out.
    if (client.right == 0 && client.bottom == 0) return;
    const UINT dpi = GetDpiForWindow(Handle());
    const WindowSize designClient{MulDiv(client.right, kDesignDpi, static_cast<int>(dpi)),
                                  MulDiv(client.bottom, kDesignDpi, static_cast<int>(dpi))};
    const auto design = FormDesign();
    for (std::size_t index = 0; index < design.size(); ++index) {
        RECT bounds = Scaled(AnchoredRect(design[index], designClient), dpi);
        if (design[index].kind == ControlKind::ResetModeList) bounds.bottom += Scaled(kDropDownHeight, dpi);
        FControls[index]->SetBounds(bounds);
    }
    FHints.MoveTool(ButtonNamed("ButtonPatch"));
    FHints.MoveTool(ButtonNamed("ButtonUpload"));
}

SIZE TFormMain::MinimumOuterSize() const {
    const UINT dpi = GetDpiForWindow(Handle());
    RECT outer{0, 0, Scaled(kDesignClientSize.width, dpi), Scaled(kDesignClientSize.height, dpi)};
    AdjustWindowRectExForDpi(&outer, kWindowStyle, FALSE, 0, dpi);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

WindowSize TFormMain::OuterSize() const {
    RECT outer{};
    // Minimised, the size is the one the window comes back with.
    if (IsIconic(Handle())) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(Handle(), &placement);
        outer = placement.rcNormalPosition;
    } else {
        GetWindowRect(Handle(), &outer);
    }
    return {outer.right - outer.left, outer.bottom - outer.top};
}

void TFormMain::Place(const WindowRect& placement) {
    SetWindowPos(Handle(), nullptr, placement.left, placement.top, placement.width, placement.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFormMain::Show(int showCommand) {
    const WindowSize current = OuterSize();
    const SIZE smallest = MinimumOuterSize();
    const WindowSize minimum{smallest.cx, smallest.cy};
    const RECT work = WorkAreaOf(Handle());
    const WindowRect workArea{work.left, work.top, work.right - work.left, work.bottom - work.top};
    // Placed once already so that a box raised while loading stands over the window.
    Place(PlaceWindow(current, minimum, workArea));
    const FormModel::Shown shown = FModel->FormShow(current, minimum, workArea);
    Place(shown.placement);
    ShowWindow(Handle(), showCommand);
    FFocusOnActivation = shown.focusPatch ? ButtonNamed("ButtonPatch").Handle() : EditOf(TextField::FileInput).Handle();
    SetFocus(FFocusOnActivation);
}

void TFormMain::Deliver(MSG& message) {
    if (Handle() != nullptr && IsDialogMessageW(Handle(), &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

LRESULT TFormMain::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            Layout();
            return 0;
        case WM_GETMINMAXINFO: {
            const SIZE minimum = MinimumOuterSize();
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {minimum.cx, minimum.cy};
            return 0;
        }
        case WM_DPICHANGED: {
            const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
            ApplyDpi();
            SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                         suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SETCURSOR:
            if (!FBusy) break;
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE && IsChild(Handle(), GetFocus())) FFocusOnActivation = GetFocus();
            break;
        case WM_SETFOCUS:
            if (FFocusOnActivation != nullptr) SetFocus(FFocusOnActivation);
            return 0;
        case WM_COMMAND:
            // Enter: the dialog keys send IDOK when the focused control is no default button.
            if (LOWORD(wParam) == IDOK && lParam == 0) PressFocusedButton();
            return 0;
        case WM_CLOSE:
            // A failed save keeps the window open for another try; an upload keeps it open and
            // closes it at its end.
            if (FModel->FormClose(OuterSize())) DestroyWindow(Handle());
            return 0;
        case kPostedCall: {
            const std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
            (*call)();
            return 0;
        }
        default:
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

void TFormMain::PressFocusedButton() {
    HWND focus = GetFocus();
    for (const auto& control : FControls)
        if (control->Handle() == focus && control->Enabled())
            if (auto* button = dynamic_cast<Button*>(control.get()); button != nullptr && button->onClick)
                button->onClick();
}

void TFormMain::BrowseFile(TextField field, FileDialogKind kind) {
    std::wstring file = WideFromUtf8(FModel->Text(field));
    file.resize(kPathCapacity, L'\0');
    file.back() = L'\0';
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Handle();
    dialog.lpstrFilter = kFirmwareFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = kPathCapacity;
    dialog.lpstrDefExt = L"bin";
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY |
                   (kind == FileDialogKind::Open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    if (!FModals.RunFileDialog(dialog, kind)) return;
    file.resize(file.find(L'\0'));
    EditOf(field).SetText(Utf8FromWide(file));
}

void TFormMain::BrowseFolder(TextField field) {
    const std::string start = FModel->Text(field);
    std::error_code error;
    const bool startsThere = !start.empty() && std::filesystem::is_directory(PathFromUtf8(start), error);
    const std::wstring startFolder = WideFromUtf8(start);
    std::wstring displayName(MAX_PATH, L'\0');
    BROWSEINFOW picker{};
    picker.hwndOwner = Handle();
    picker.pszDisplayName = displayName.data();
    picker.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS | BIF_NONEWFOLDERBUTTON;
    picker.lpfn = FolderPickerEvent;
    picker.lParam = startsThere ? reinterpret_cast<LPARAM>(startFolder.c_str()) : 0;
    if (const auto chosen = FModals.RunFolderPicker(picker))
        EditOf(field).SetText(WithTrailingDelimiter(Utf8FromWide(*chosen)));
}

Wnd* TFormMain::Control(std::string_view name) const {
    const auto design = FormDesign();
    for (std::size_t index = 0; index < design.size() && index < FControls.size(); ++index)
        if (name == design[index].name) return FControls[index].get();
    return nullptr;
}

Edit& TFormMain::EditOf(TextField field) const {
    const auto design = FormDesign();
    std::size_t index = 0;
    while (design[index].field != field) ++index;
    return *static_cast<Edit*>(FControls[index].get());
}

Button& TFormMain::ButtonNamed(std::string_view name) const { return *static_cast<Button*>(Control(name)); }

HWND TFormMain::FindControl(std::string_view name) const {
    const Wnd* control = Control(name);
    return control != nullptr ? control->Handle() : nullptr;
}

std::string TFormMain::HintOf(std::string_view name) const {
    const Wnd* control = Control(name);
    return control != nullptr ? FHints.ToolText(*control) : std::string();
}

void TFormMain::ShowText(TextField field, const std::string& text) { EditOf(field).SetText(text); }

void TFormMain::ShowResetMode(int index) { static_cast<ComboBox*>(Control("ComboBoxResetMode"))->SetSelected(index); }

void TFormMain::ShowButtons(const ActionButtons& buttons) {
    for (const auto& [name, state] :
         {std::pair{"ButtonPatch", &buttons.patch}, std::pair{"ButtonUpload", &buttons.upload}}) {
        Button& button = ButtonNamed(name);
        button.SetEnabled(state->enabled);
        FHints.SetToolText(button, state->Tooltip());
    }
}

void TFormMain::ShowBusy(bool busy) {
    FBusy = busy;
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
    auto& bar = *static_cast<ProgressBar*>(Control("ProgressBarProcedure"));
    if (busy) bar.SetProgress(0, 0);
    bar.SetVisible(busy);
}

void TFormMain::ShowProgress(std::int32_t current, std::int32_t total) {
    static_cast<ProgressBar*>(Control("ProgressBarProcedure"))->SetProgress(current, total);
}

void TFormMain::ShowInformation(const std::string& text) {
    FModals.RunMessageBox(Handle(), WideFromUtf8(text), WideFromUtf8(kInformationCaption), MB_OK | MB_ICONINFORMATION);
}

void TFormMain::ShowErrorReport(const std::string& text) {
    FModals.RunMessageBox(Handle(), WideFromUtf8(text), WideFromUtf8(kApplicationTitle), MB_OK | MB_ICONERROR);
}

bool TFormMain::AskYesNo(const std::string& text) {
    return FModals.RunMessageBox(Handle(), WideFromUtf8(text), WideFromUtf8(kApplicationTitle),
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void TFormMain::PostToWindowThread(std::function<void()> call) {
    auto owned = std::make_unique<std::function<void()>>(std::move(call));
    if (PostMessageW(Handle(), kPostedCall, 0, reinterpret_cast<LPARAM>(owned.get()))) owned.release();
}

void TFormMain::CloseWindow() { PostMessageW(Handle(), WM_CLOSE, 0, 0); }

void TFormMain::HandleEventsUntil(const std::function<bool()>& done) {
    MSG message{};
    std::optional<WPARAM> quit;
    while (!done()) {
        // A request to end the program waits for the procedure, whose calls are still to come.
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = message.wParam;
            continue;
        }
        // The user's input to this window waits for the procedure's end: it is dropped, but
        // for a press on the title bar's close button, which the model answers.
        const bool closeButton = message.message == WM_NCLBUTTONDOWN && message.wParam == HTCLOSE;
        if (IsUserInput(message.message) && !closeButton &&
            (message.hwnd == Handle() || IsChild(Handle(), message.hwnd)))
            continue;
        Deliver(message);
    }
    if (quit) PostQuitMessage(static_cast<int>(*quit));
}

}  // namespace quillmark::wingui
