#include "RecordingView.h"

namespace quillmark::test {

void RecordingView::CheckThread() {
    if (std::this_thread::get_id() != FWindowThread) onlyWindowThread = false;
}

void RecordingView::ShowText(TextField field, const std::string& text) {
    CheckThread();
    texts[static_cast<std::size_t>(field)] = text.substr(0, fieldCapacity);
    // The model hears the cut text: with a fieldCapacity of 3, "abcdef" is reported as "abc".
    if (model) model->TextChanged(field, Shown(field));
}

void RecordingView::UserSets(TextField field, const std::string& text) {
    // Typed text is not cut to fieldCapacity, and model must be set.
    texts[static_cast<std::size_t>(field)] = text;
    model->TextChanged(field, text);
}

void RecordingView::ShowBusy(bool value) {
    CheckThread();
    busy = value;
    events.push_back(value ? "busy:1" : "busy:0");
}

void RecordingView::ShowProgress(std::int32_t current, std::int32_t total) {
    CheckThread();
    events.push_back("progress:" + std::to_string(current) + "/" + std::to_string(total));
}

void RecordingView::ShowInformation(const std::string& text) {
    CheckThread();
    boxes.push_back({"information", text, busy});
}

void RecordingView::ShowErrorReport(const std::string& text) {
    CheckThread();
    boxes.push_back({"error", text, busy});
}

bool RecordingView::AskYesNo(const std::string& text) {
    CheckThread();
    boxes.push_back({"question", text, busy});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingView::PostToWindowThread(std::function<void()> call) {
    const std::lock_guard lock(FQueueLock);
    FQueue.push_back(std::move(call));
    FQueued.notify_one();
}

void RecordingView::HandleEventsUntil(const std::function<bool()>& done) {
    CheckThread();
    // The condition is checked only between calls, so a posted call must make it true or the wait
    // goes on.
    while (!done()) {
        std::function<void()> call;
        {
            std::unique_lock lock(FQueueLock);
            FQueued.wait(lock, [this] { return !FQueue.empty(); });
            call = std::move(FQueue.front());
            FQueue.pop_front();
        }
        // The lock is released by now, so the call may itself post another.
        call();
    }
}

}  // namespace quillmark::test
