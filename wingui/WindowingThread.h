#pragma once
// What a thread needs before it makes the window: the common controls (the progress bar,
// the hints) and COM (the folder picker's new style). Held for the thread's windowing life.
namespace quillmark::wingui {

class WindowingThread {
public:
    WindowingThread();
    ~WindowingThread();
    WindowingThread(const WindowingThread&) = delete;
    WindowingThread& operator=(const WindowingThread&) = delete;
};

}  // namespace quillmark::wingui
