#pragma once
// The one general error kind of the desktop programs: it carries the exact message text
// that reaches the user.
#include <stdexcept>
#include <string>

namespace quillmark {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quillmark
