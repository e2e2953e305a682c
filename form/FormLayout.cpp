/*
 * Holds the window's design as a constant table and computes where a control stands at a given
 * client size. Every placement starts from the designed rectangle, not from the last one, so
 * repeated resizing adds up no error. The two axes are worked out separately, each from the
 * difference to the designed client size.
 */
#include "FormLayout.h"

#include <array>

namespace quillmark {
namespace {

using enum ControlKind;
using enum TextField;

// No far edge is held, so the designed rectangle applies at every client size.
constexpr unsigned kStay = AnchorLeft | AnchorTop;
constexpr unsigned kWiden = AnchorLeft | AnchorTop | AnchorRight;
constexpr unsigned kFollowRight = AnchorTop | AnchorRight;
constexpr unsigned kFollowBottom = AnchorLeft | AnchorBottom;
constexpr unsigned kFollowCorner = AnchorRight | AnchorBottom;
constexpr unsigned kWidenAtBottom = AnchorLeft | AnchorRight | AnchorBottom;

// The name is passed in and not derived from the field, so the two have to be kept in step by
// hand.
constexpr ControlDesign EditOf(TextField field, const char* name, WindowRect rect, unsigned anchors) {
    return {name, Edit, "", rect, anchors, field};
}

// The order of the entries carries meaning, as it is the tab order. Upper rows are 27 pixels
// apart. Fields that widen end at 119 + 399 = 518, 6 before the browse buttons, which end at 550
// and leave a margin of 8 in the width of 558. The progress bar ends at 518 as well and has 8
// pixels above and below it within the height of the bottom buttons. A trailing {} means that the
// control shows no text field.
constexpr std::array kDesign = {
    ControlDesign{"Label1", Label, "Input File", {8, 8, 58, 21}, kStay, {}},
    ControlDesign{"Label2", Label, "Output File", {8, 35, 58, 21}, kStay, {}},
    ControlDesign{"Label10", Label, "STM32CubeProg Path", {8, 62, 105, 21}, kStay, {}},
    ControlDesign{"Label11", Label, "ST-LINK Reset Mode", {8, 89, 105, 21}, kStay, {}},
    ControlDesign{"Label4", Label, "File System 1", {8, 116, 105, 21}, kStay, {}},
    ControlDesign{"Label3", Label, "File System 2", {8, 143, 105, 21}, kStay, {}},
    ControlDesign{"Label6", Label, "File System 3", {8, 170, 105, 21}, kStay, {}},
    ControlDesign{"Label9", Label, "File System 4", {8, 197, 105, 21}, kStay, {}},
    ControlDesign{"Label7", Label, "Firmware 1", {8, 224, 105, 21}, kStay, {}},
    ControlDesign{"Label12", Label, "Firmware 2", {8, 251, 105, 21}, kStay, {}},
    ControlDesign{"Label13", Label, "Firmware 3", {8, 278, 105, 21}, kStay, {}},
    ControlDesign{"Label14", Label, "Firmware 4", {8, 305, 105, 21}, kStay, {}},
    EditOf(FileInput, "EditFileInput", {119, 8, 399, 21}, kWiden),
    ControlDesign{"ButtonBrowseFileInput", Button, "...", {524, 8, 26, 21}, kFollowRight, {}},
    EditOf(FileOutput, "EditFileOutput", {119, 35, 399, 21}, kWiden),
    ControlDesign{"ButtonBrowseFileOutput", Button, "...", {524, 35, 26, 21}, kFollowRight, {}},
    EditOf(CubeProgPath, "EditCubeProgPath", {119, 62, 399, 21}, kWiden),
    ControlDesign{"ButtonBrowseCubeProgPath", Button, "...", {524, 62, 26, 21}, kFollowRight, {}},
    ControlDesign{"ComboBoxResetMode", ResetModeList, "", {119, 89, 136, 21}, kStay, {}},
    EditOf(FileSystemAddr1, "EditFileSystemAddr1", {119, 116, 65, 21}, kStay),
    EditOf(FileSystemSize1, "EditFileSystemSize1", {190, 116, 65, 21}, kStay),
    EditOf(FileSystemAddr2, "EditFileSystemAddr2", {119, 143, 65, 21}, kStay),
    EditOf(FileSystemSize2, "EditFileSystemSize2", {190, 143, 65, 21}, kStay),
    EditOf(FileSystemAddr3, "EditFileSystemAddr3", {119, 170, 65, 21}, kStay),
    EditOf(FileSystemSize3, "EditFileSystemSize3", {190, 170, 65, 21}, kStay),
    EditOf(FileSystemAddr4, "EditFileSystemAddr4", {119, 197, 65, 21}, kStay),
    EditOf(FileSystemSize4, "EditFileSystemSize4", {190, 197, 65, 21}, kStay),
    EditOf(FirmwareAddr1, "EditFirmwareAddr1", {119, 224, 65, 21}, kStay),
    EditOf(FirmwareName1, "EditFirmwareName1", {190, 224, 328, 21}, kWiden),
    EditOf(FirmwareAddr2, "EditFirmwareAddr2", {119, 251, 65, 21}, kStay),
    EditOf(FirmwareName2, "EditFirmwareName2", {190, 251, 328, 21}, kWiden),
    EditOf(FirmwareAddr3, "EditFirmwareAddr3", {119, 278, 65, 21}, kStay),
    EditOf(FirmwareName3, "EditFirmwareName3", {190, 278, 328, 21}, kWiden),
    EditOf(FirmwareAddr4, "EditFirmwareAddr4", {119, 305, 65, 21}, kStay),
    EditOf(FirmwareName4, "EditFirmwareName4", {190, 305, 328, 21}, kWiden),
    ControlDesign{"ButtonPatch", Button, "Patch", {8, 338, 75, 25}, kFollowBottom, {}},
    ControlDesign{"ButtonUpload", Button, "Upload", {89, 338, 75, 25}, kFollowBottom, {}},
    ControlDesign{"ButtonAbout", Button, "?", {524, 338, 26, 25}, kFollowCorner, {}},
    // Between the buttons of the bottom row; it takes no focus.
    ControlDesign{"ProgressBarProcedure", ProgressBar, "", {170, 346, 348, 9}, kWidenAtBottom, {}},
};

// One axis: a control held at both edges grows, one held only at the far edge moves.
void Follow(bool nearEdge, bool farEdge, int growth, int& start, int& length) {
    // Held at the near edge only, the control keeps both values. A negative growth shrinks or
    // moves back in the same way.
    if (nearEdge && farEdge)
        length += growth;
    else if (farEdge)
        start += growth;
}

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const ControlDesign> FormDesign() { return kDesign; }

// In a client area of 658 by 471 both axes grow by 100: EditFileInput stays at left 119 and widens
// from 399 to 499, while ButtonAbout keeps its size and moves from 524, 338 to 624, 438. At the
// designed size the growth is 0 and the designed rectangle comes back.
WindowRect AnchoredRect(const ControlDesign& control, WindowSize clientSize) {
    WindowRect rect = control.rect;
    Follow(control.anchors & AnchorLeft, control.anchors & AnchorRight, clientSize.width - kDesignClientSize.width,
           rect.left, rect.width);
    Follow(control.anchors & AnchorTop, control.anchors & AnchorBottom, clientSize.height - kDesignClientSize.height,
           rect.top, rect.height);
    return rect;
}

}  // namespace quillmark
