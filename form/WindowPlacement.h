#pragma once
// Where the window stands when it is shown: the size from the settings file, kept within
// the screen's work area, centred on it.
namespace quillmark {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

// The wanted size raised to the minimum (the size at creation) and cut to the work area,
// centred on the work area. Only a minimum larger than the work area makes the window
// larger than it; it then starts at the work area's top left corner. All in the view's
// units, the window's frame included or left out alike.
WindowRect PlaceWindow(WindowSize wanted, WindowSize minimum, WindowRect workArea);

}  // namespace quillmark
