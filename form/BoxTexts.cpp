#include "BoxTexts.h"

#include "QuillmarkVersion.h"

namespace quillmark {

namespace {

// In UTF-8 the last byte of a character beyond ASCII is beyond "." as well.
std::string WithFullStop(const std::string& line) {
    if (!line.empty() && static_cast<unsigned char>(line.back()) > '.') return line + '.';
    return line;
}

}  // namespace

std::string ErrorReportText(const std::string& message) {
    // A message with a line of explanation under it ("wrong firmware" and what the file
    // looks like) keeps the full stop of its own first line too.
    const std::size_t firstLineEnd = message.find('\n');
    if (firstLineEnd == std::string::npos) return WithFullStop(message);
    return WithFullStop(message.substr(0, firstLineEnd)) + WithFullStop(message.substr(firstLineEnd));
}

std::string AboutText() {
    return std::string(kApplicationTitle) + "\n\nVersion " QUILLMARK_VERSION_TEXT
                                            "\n\nCopyright \u00A9 2025 the Quillmark developers";
}

std::string UploadAnywayQuestion(const UploadImage& image) {
    std::string text = NotPatchedText(image) + ".";
    if (!image.Check.Advice.empty()) text += "\nAdvice: " + image.Check.Advice + ".";
    return text + "\n\nUpload it all the same?";
}

}  // namespace quillmark
