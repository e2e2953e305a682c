#pragma once
// One line of advice for each way an upload through the vendor library fails, shown under
// the failure's message by the window and the command-line tool.
#include <string>

namespace quillmark {

// The advice for the upload failure with this message; empty when there is none (the
// message says all there is, as for a file that cannot be opened). A message that tells
// of several failures, each but the last followed by its "Advice: " line, gets the advice
// for its last failure.
std::string UploadAdvice(const std::string& message);

// The message with its advice on a line of its own beneath, when it has one.
std::string WithUploadAdvice(const std::string& message);

}  // namespace quillmark
