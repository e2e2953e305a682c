#pragma once
// The texts of the two kinds of modal box through which the window speaks to the user.
#include <string>

namespace quillmark {

// The application's title: the main window's caption and the caption of the standard
// error report.
inline constexpr char kApplicationTitle[] = "Game & Watch - Quillmark";
// The caption of the information box ("DONE", About).
inline constexpr char kInformationCaption[] = "Information";

// The error report's text: a "." is appended when the message's last character comes
// after "." in the character table, so "wrong firmware" ends in a full stop and
// "Reset failed (-5)" stays as it is.
std::string ErrorReportText(const std::string& message);

// The About box: caption, version and copyright notice, an empty line between each.
std::string AboutText();

}  // namespace quillmark
