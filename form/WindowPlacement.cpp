#include "WindowPlacement.h"

#include <algorithm>

namespace quillmark {
namespace {

// One axis: the length within [minimum, room], and its start centred in the room.
void PlaceAxis(int wanted, int minimum, int roomStart, int room, int& start, int& length) {
    length = std::max(minimum, std::min(wanted, room));
    start = roomStart + std::max(0, (room - length) / 2);
}

}  // namespace

WindowRect PlaceWindow(WindowSize wanted, WindowSize minimum, WindowRect workArea) {
    WindowRect placed;
    PlaceAxis(wanted.width, minimum.width, workArea.left, workArea.width, placed.left, placed.width);
    PlaceAxis(wanted.height, minimum.height, workArea.top, workArea.height, placed.top, placed.height);
    return placed;
}

}  // namespace quillmark
