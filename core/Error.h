#pragma once
// The one general error of the desktop programs: it carries the exact message text that
// reaches the user and the kind of failure, which tells what the user can do about it.
#include <stdexcept>
#include <string>

namespace quillmark {

// What the user can do about a failure; the front ends give one line of advice for each
// kind but Plain.
enum class ErrorKind : unsigned char {
    Plain,                   // the message says all there is
    NameTheInstallation,     // the vendor library cannot be loaded from the folder given
    UpdateTheInstallation,   // the vendor library lacks an entry point the upload needs
    CheckTheProbe,           // no probe was found
    CheckTheWiring,          // the probe cannot reach the target
    UploadAgain,             // a write failed: the flash may hold a partly written image
    UploadAgainOrReinstall,  // the vendor library crashed
    RestartTheDevice,        // the reset after the write failed
};
inline constexpr ErrorKind kLastErrorKind = ErrorKind::RestartTheDevice;

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), FKind(kind) {}

    ErrorKind Kind() const { return FKind; }

private:
    ErrorKind FKind = ErrorKind::Plain;
};

}  // namespace quillmark
