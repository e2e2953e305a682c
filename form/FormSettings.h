#pragma once
// The settings file: the texts of the 19 fields, the reset mode and the window size,
// kept from one run to the next in section "Settings" of an INI file.
#include <array>
#include <string>

#include "FormFields.h"
#include "WindowPlacement.h"

namespace quillmark {

struct FormValues {
    std::array<std::string, kTextFieldCount> texts;  // UTF-8, by TextField
    int resetMode = 0;                               // -1 when no entry is selected
    WindowSize size;

    std::string& Text(TextField field) { return texts[static_cast<std::size_t>(field)]; }
    const std::string& Text(TextField field) const { return texts[static_cast<std::size_t>(field)]; }
};

// Reads the file (none there: every key missing). A missing text key gives the field's
// first-start value, a present one its value even when empty; a missing or unreadable
// integer gives 0 for the reset mode and `currentSize` for the size. Values are not
// checked here. A file that cannot be read raises quillmark::Error naming it.
FormValues LoadSettings(const std::string& path, WindowSize currentSize);

// Reads the file as it is, stores the 22 keys in the table's order into it and writes it
// whole, keeping every other section, key and value. The folder is made when missing.
void SaveSettings(const std::string& path, const FormValues& values);

}  // namespace quillmark
