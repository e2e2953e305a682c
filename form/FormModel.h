#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "ActionButtons.h"
#include "FormFields.h"
#include "FormView.h"
#include "ProcedureHost.h"
#include "UploadPhase.h"
#include "WindowPlacement.h"

namespace quillmark {

// The main window's behaviour without a toolkit: field values, the settings file, the
// enabling rule, the procedures and the boxes. A view draws the controls, implements
// FormView and tells the model what the user did; the model decides the rest.
//
// How a view uses it:
// 1. Create the controls as designed (captions, FieldHint, kResetModeNames, the layout),
//    then the model with the view and the program's path. Its constructor is FormCreate:
//    it empties the 19 fields (ShowText), selects reset mode 0 and sets the buttons.
// 2. Report every change of a field's text with TextChanged, whatever caused it (also
//    during ShowText), and every change of the reset-mode selection with
//    ResetModeChanged. When the user types or pastes into a field, let the field take
//    only what AcceptedInsertion (FieldEditing.h) keeps.
// 3. When the window is about to be shown for the first time: place it at
//    PlaceWindow(current size, minimum size, work area) so a box stands over it, call
//    FormShow with the same three, then move and size the window to the result's
//    placement and give "Patch" the focus when the result says so.
// 4. Clicks: ButtonPatchClick and ButtonUploadClick with the payload the program carries,
//    ButtonAboutClick. The browse buttons are the view's own; run them, and any other
//    handler of the view, through RunHandler so that a failure ends in the error report.
// 5. When the user closes the window: FormClose with the current size; false keeps the
//    window open (the settings could not be saved, and the user has been told why and
//    that closing again closes the window without saving them; or an upload runs, and
//    the model closes the window through CloseWindow once it is over). Closes also come
//    while an upload runs (HandleEventsUntil lets them through).
// The upload runs on a thread of its own; its progress and host calls come back
// through PostToWindowThread while ButtonUploadClick waits in HandleEventsUntil.
class FormModel : private ProcedureHost {
public:
    FormModel(FormView& view, std::string executablePath);
    FormModel(const FormModel&) = delete;
    FormModel& operator=(const FormModel&) = delete;

    // The field's text as the model holds it (UTF-8).
    const std::string& Text(TextField field) const;
    // The user changed the field's text (UTF-8). Changes of a path field recompute the
    // buttons.
    void TextChanged(TextField field, const std::string& text);
    void ResetModeChanged(int index);

    struct Shown {
        WindowRect placement;
        bool focusPatch = false;
    };
    // Loads the settings file (an unreadable one ends in the error report and leaves the
    // fields as created), sets the buttons and tells where the window goes.
    Shown FormShow(WindowSize current, WindowSize minimum, WindowRect workArea);
    // Saves the settings with the window's current size; false when that failed for the
    // first time. Where no settings are kept (no configuration folder), saves nothing.
    // While an upload runs, false: a close before the device write cancels the upload, one
    // during the write waits for its end; the window is closed after it (CloseWindow).
    bool FormClose(WindowSize current);

    void ButtonPatchClick(std::span<const std::uint8_t> payload);
    // Uploads the output file when it is a patched image with this payload, or when the
    // user answers "Yes" to the question that names what else it looks like; a file that is
    // no whole image of the internal flash is refused. The programmer writes a private copy
    // of the bytes that were checked.
    void ButtonUploadClick(std::span<const std::uint8_t> payload);
    void ButtonAboutClick();

    // Runs one event handler; an exception that leaves it ends in the standard error
    // report. False when the handler failed.
    bool RunHandler(const std::function<void()>& handler);

    // Busy from the start to the end of a procedure run: the view shows it, the buttons
    // are recomputed.
    void SetBusy(bool busy) override;

private:
    class WorkerHost;

    // Recomputes "Patch" and "Upload" from the path fields and shows them.
    void UpdateButtons();
    // Where the settings file is kept for this program.
    std::string SettingsPath() const;

    void Log(const std::string& line) override;
    void ShowInformation(const std::string& text) override;
    void PutText(TextField field, const std::string& text);
    // Runs the procedure on a thread of its own and waits for its end, handling the
    // window's events meanwhile. A failure leaves this function in the window's thread.
    void RunOffWindowThread(const std::function<void(ProcedureHost&)>& procedure);
    void ShowProgress(const ProcedureProgress& progress) override;

    FormView& FView;
    std::string FExecutablePath;
    std::array<std::string, kTextFieldCount> FTexts;
    // The field whose text the model is putting into the view: its reported changes are
    // not the user's.
    std::optional<TextField> FPutting;
    int FResetMode = 0;
    ActionButtons FButtons;
    // A save failed at a close; the next close closes whatever the save gives.
    bool FSaveFailed = false;
    // Whether an upload runs, where it stands for a close, and whether a close waits for it.
    bool FUploading = false;
    UploadPhase FUploadPhase;
    bool FCloseAfterUpload = false;
};

}  // namespace quillmark
