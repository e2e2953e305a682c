#pragma once
// One line of advice for each way an upload through the vendor library fails, shown under
// the failure's message by the window and the command-line tool.
#include <string>

#include "Error.h"

namespace quillmark {

// The advice for a failure of this kind; empty for ErrorKind::Plain (the message says all
// there is, as for a file that cannot be opened).
std::string UploadAdvice(ErrorKind kind);

// The error's message with its advice on a line of its own beneath, when it has one.
std::string WithUploadAdvice(const Error& error);

}  // namespace quillmark
