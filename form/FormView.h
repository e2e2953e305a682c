#pragma once
// What the form model asks of a window that draws it. Every call but PostToWindowThread
// comes in the window's thread.
#include <cstdint>
#include <functional>
#include <string>

#include "ActionButtons.h"
#include "FormFields.h"

namespace quillmark {

class FormView {
public:
    virtual ~FormView() = default;

    // Puts the text (UTF-8) into the field as the program's text: no key filter, no
    // typing limit. The view may show less of a very long text than it holds (an edit
    // control's own limit); the model keeps the whole text until the user edits the field.
    virtual void ShowText(TextField field, const std::string& text) = 0;
    // Selects the reset-mode entry of that index (kResetModeNames); -1 selects none.
    virtual void ShowResetMode(int index) = 0;
    // Enables or disables "Patch" and "Upload"; a disabled one gets its Tooltip().
    virtual void ShowButtons(const ActionButtons& buttons) = 0;
    // Busy: the wait cursor and the progress bar (without a measure) show; idle: both go.
    virtual void ShowBusy(bool busy) = 0;
    // The progress bar stands at `current` of `total` (0 <= current <= total); a total of
    // 0 takes its measure away: it only shows that something is happening.
    virtual void ShowProgress(std::int32_t current, std::int32_t total) = 0;
    // The information box (kInformationCaption) with the text; returns when it is closed.
    virtual void ShowInformation(const std::string& text) = 0;
    // The standard error report (kApplicationTitle, error icon) with the text as given;
    // returns when it is closed.
    virtual void ShowErrorReport(const std::string& text) = 0;
    // The question box (kApplicationTitle, question icon) with the text and the buttons
    // "Yes" and "No", "No" the default and the answer to Escape; true when the user
    // answers "Yes".
    virtual bool AskYesNo(const std::string& text) = 0;

    // Runs the call in the window's thread after the events already queued there, in the
    // order of posting (Qt: a queued invocation; Win32: PostMessage). Called from another
    // thread; must not wait for the call.
    virtual void PostToWindowThread(std::function<void()> call) = 0;
    // Closes the window as the user's close does, asking FormClose again; called once an
    // upload that a close waited for is over. The view may close it after returning.
    virtual void CloseWindow() = 0;
    // Handles the window thread's events until `done()` is true, checked after each one:
    // posted calls and painting run, user input does not reach the window meanwhile (it
    // waits or is dropped). Returns at once when `done()` is true already.
    virtual void HandleEventsUntil(const std::function<bool()>& done) = 0;
};

}  // namespace quillmark
