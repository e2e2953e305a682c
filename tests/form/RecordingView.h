#pragma once
// A view of the form model for tests: it records what the model shows, keeps a queue for
// the calls posted to the window's thread, and can show less of a text than it is given,
// as an edit control with a limit of its own does.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FormModel.h"

namespace quillmark::test {

struct RecordedBox {
    std::string kind;  // "information", "error" or "question"
    std::string text;
    bool busy;  // whether the model was busy while the box was shown
};

class RecordingView : public FormView {
public:
    void ShowText(TextField field, const std::string& text) override;
    void ShowResetMode(int index) override { resetMode = index; }
    void ShowButtons(const ActionButtons& shown) override { buttons = shown; }
    void ShowBusy(bool value) override;
    void ShowProgress(std::int32_t current, std::int32_t total) override;
    void ShowInformation(const std::string& text) override;
    void ShowErrorReport(const std::string& text) override;
    // Answers with the next of `answers`; "No" when none is left.
    bool AskYesNo(const std::string& text) override;
    void PostToWindowThread(std::function<void()> call) override;
    void CloseWindow() override { events.push_back("close"); }
    void HandleEventsUntil(const std::function<bool()>& done) override;

    // The user types into a field: the view's text changes and the model hears of it.
    void UserSets(TextField field, const std::string& text);
    const std::string& Shown(TextField field) const { return texts[static_cast<std::size_t>(field)]; }

    // Set before the model is made: it reports every change to this model.
    FormModel* model = nullptr;
    // The most characters (bytes here) a field shows; longer texts are cut, as Qt's and
    // the system's edit controls cut them.
    std::size_t fieldCapacity = std::string::npos;

    std::array<std::string, kTextFieldCount> texts;
    int resetMode = -2;
    ActionButtons buttons;
    bool busy = false;
    std::vector<std::string> events;  // "busy:1", "progress:50/100", "busy:0"
    std::vector<RecordedBox> boxes;
    std::deque<bool> answers;
    // True when every call of the view came in the thread that made it.
    bool onlyWindowThread = true;

private:
    void CheckThread();

    std::thread::id FWindowThread = std::this_thread::get_id();
    std::mutex FQueueLock;
    std::condition_variable FQueued;
    std::deque<std::function<void()>> FQueue;
};

}  // namespace quillmark::test
