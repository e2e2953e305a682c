#include "UploadImage.h"

#include "AtomicFile.h"
#include "Error.h"
#include "HexText.h"
#include "PayloadLayout.h"

namespace quillmark {

UploadImage ReadUploadImage(const std::string& path, std::span<const std::uint8_t> payload) {
    UploadImage image{path, ReadWholeFile(path), {}};
    image.Check = CheckDump(image.Bytes, payload);
    if (image.Bytes.size() != kImageLength)
        throw Error("Not uploaded: \"" + path + "\" is " + std::to_string(image.Bytes.size()) +
                    " bytes, and only an image of exactly 131072 bytes is written (" + Hex8(kFlashBase) + " - " +
                    Hex8(static_cast<std::uint32_t>(kFlashBase + kImageLength - 1)) + ")\n" + DumpHint(image.Check));
    return image;
}

std::string NotPatchedText(const UploadImage& image) {
    return "\"" + image.Path + "\" looks like " + image.Check.Finding + ", not a patched image";
}

}  // namespace quillmark
