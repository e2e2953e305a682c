#pragma once
// The window's 19 text fields, the reset-mode list and what the window decides about
// each field: settings key, first-start value, hint, typing limit and key filter.
#include <array>
#include <cstddef>
#include <string>

#include "FirstStartValues.h"  // the reset-mode list's entries, kResetModeNames

namespace quillmark {

// In the order in which the fields are emptied, read and written. The control of a field
// is named "Edit" followed by its settings key (EditFileInput, EditFirmwareName4).
enum class TextField : std::size_t {
    FileInput,
    FileOutput,
    CubeProgPath,
    FileSystemAddr1,
    FileSystemSize1,
    FileSystemAddr2,
    FileSystemSize2,
    FileSystemAddr3,
    FileSystemSize3,
    FileSystemAddr4,
    FileSystemSize4,
    FirmwareAddr1,
    FirmwareName1,
    FirmwareAddr2,
    FirmwareName2,
    FirmwareAddr3,
    FirmwareName3,
    FirmwareAddr4,
    FirmwareName4,
};
inline constexpr std::size_t kTextFieldCount = 19;
inline constexpr std::size_t kRowCount = 4;

// Every field, in the order above.
std::array<TextField, kTextFieldCount> AllTextFields();

// The fields of one column of the four file system or firmware rows; row 0 is row 1.
TextField FileSystemAddrField(std::size_t row);
TextField FileSystemSizeField(std::size_t row);
TextField FirmwareAddrField(std::size_t row);
TextField FirmwareNameField(std::size_t row);

// The field's key in the settings file, e.g. "FileSystemAddr1".
const char* SettingsKey(TextField field);
// The text a field has when the settings file lacks its key. CubeProgPath's is the
// platform's usual STM32CubeProgrammer folder, looked up when asked.
std::string FirstStartValue(TextField field);
// The hint shown when the mouse rests on the field; empty for the three path fields.
const char* FieldHint(TextField field);

// How many characters (UTF-16 units, as edit controls count them) the user may type or
// paste into the field; 0 for no limit.
std::size_t TypingLimit(TextField field);
// True for the eight address fields, whose typed characters pass the key filter.
bool IsAddressField(TextField field);
// True for the three path fields, whose changes recompute the action buttons.
bool IsPathField(TextField field);

}  // namespace quillmark
