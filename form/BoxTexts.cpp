#include "BoxTexts.h"

namespace quillmark {

std::string ErrorReportText(const std::string& message) {
    // In UTF-8 the last byte of a character beyond ASCII is beyond "." as well.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
    return message;
}

std::string AboutText() {
    return std::string(kApplicationTitle) + "\n\nVersion " QUILLMARK_VERSION "\n\nCopyright \u00A9 2025 the Quillmark developers";
}

std::string UploadAnywayQuestion(const UploadImage& image) {
    std::string text = NotPatchedText(image) + ".";
    if (!image.Check.Advice.empty()) text += "\nAdvice: " + image.Check.Advice + ".";
    return text + "\n\nUpload it all the same?";
}

}  // namespace quillmark
