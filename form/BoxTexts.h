#pragma once
// The texts of the kinds of modal box through which the window speaks to the user.
#include <string>

#include "UploadImage.h"

namespace quillmark {

// The application's title: the main window's caption and the caption of the standard
// error report.
inline constexpr char kApplicationTitle[] = "Game & Watch - Quillmark";
// The caption of the information box ("DONE", About).
inline constexpr char kInformationCaption[] = "Information";

// The error report's text: a "." is appended when the message's last character comes
// after "." in the character table, so "wrong firmware" ends in a full stop and
// "Reset failed (-5)" stays as it is; the message's first line gets one by the same rule
// when lines follow it.
std::string ErrorReportText(const std::string& message);

// The line under a failed save's error report at a close.
inline constexpr char kCloseWithoutSavingText[] = "Close the window again to close it without saving the settings.";

// The About box: caption, version and copyright notice, an empty line between each.
std::string AboutText();

// The question before an upload of a file that is not a patched image: what it looks
// like, the advice for it, and whether to upload it all the same.
std::string UploadAnywayQuestion(const UploadImage& image);

}  // namespace quillmark
