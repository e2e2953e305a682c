#include "DumpCheck.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "Crc32.h"
#include "HexText.h"
#include "ImageBytes.h"
#include "ImageInspector.h"
#include "PatchTable.h"
#include "PayloadLayout.h"
#include "Platform.h"
#include "Unicode.h"

namespace quillmark {
namespace {

// A whole dump of the internal flash is at least kImageLength bytes long, in whole KB.
constexpr std::size_t kDumpUnit = 1024;
// No code or data holds this much of one repeated word; a read through a loose wire or a
// stuck bus gives such stretches.
constexpr std::size_t kLongStretch = 4096;

struct Stretch {
    std::size_t Offset;
    std::size_t Length;
    std::uint32_t Word;
};

// Every run of one repeated aligned word at least kLongStretch bytes long.
std::vector<Stretch> LongStretches(std::span<const std::uint8_t> image) {
    std::vector<Stretch> stretches;
    const std::size_t end = image.size() / 4 * 4;
    std::size_t start = 0;
    for (std::size_t offset = 4; offset <= end; offset += 4) {
        if (offset < end && ReadLongLE(image, offset) == ReadLongLE(image, start)) continue;
        if (offset - start >= kLongStretch) stretches.push_back({start, offset - start, ReadLongLE(image, start)});
        start = offset;
    }
    return stretches;
}

std::string HexByte(std::uint8_t byte) { return Hex8(byte).substr(6); }

std::string RepeatedText(std::uint32_t word) {
    const auto byte = static_cast<std::uint8_t>(word);
    if (word == byte * 0x01010101u) return "every byte is " + HexByte(byte);
    return "every word is " + Hex8(word);
}

// Erased flash at the end of a dump is no sign of a bad read where the stock image may have
// it too (StoppedReadOffset tells the other case).
bool IsErasedTail(const Stretch& stretch, std::size_t imageLength) {
    return stretch.Offset + stretch.Length == imageLength && (stretch.Word == 0 || stretch.Word == 0xFFFFFFFF);
}

// Where a read that stopped early began to fill the rest of the file with 00 or FF: the
// first byte of the run of one of them that ends the file. Only a run over a patched call
// site counts, for the stock image holds an instruction there; a run behind the last site
// may be the stock image's own erased space.
std::optional<std::size_t> StoppedReadOffset(std::span<const std::uint8_t> image) {
    const std::uint8_t fill = image.back();
    if (fill != 0x00 && fill != 0xFF) return std::nullopt;
    const auto lastOther =
        std::find_if(image.rbegin(), image.rend(), [fill](std::uint8_t byte) { return byte != fill; });
    const auto start = static_cast<std::size_t>(image.rend() - lastOther);
    const bool overStockCode =
        std::ranges::any_of(kPatchTable, [start](const PatchWord& site) { return site.ImageOffset >= start; });
    if (!overStockCode) return std::nullopt;
    return start;
}

// The image's length and its place in the device, as the texts give them.
const std::string kImageLengthText = std::to_string(kImageLength);
const std::string kImagePlaceText = Hex8(kFlashBase);

std::optional<std::string> FailedReadReason(std::span<const std::uint8_t> image) {
    const std::string length = std::to_string(image.size()) + " bytes";
    if (image.size() < kImageLength) return length + ", less than the " + kImageLengthText + " of a whole dump";
    if (image.size() % kDumpUnit != 0) return length + ", not a whole number of KB";
    const std::vector<Stretch> stretches = LongStretches(image);
    if (stretches.size() == 1 && stretches[0].Length == image.size()) return RepeatedText(stretches[0].Word);
    if (const auto stop = StoppedReadOffset(image))
        return "stopped early at " + Hex8(static_cast<std::uint32_t>(kFlashBase + *stop)) +
               ": every byte from there to the end is " + HexByte(image.back());
    std::size_t repeated = 0;
    for (const Stretch& stretch : stretches)
        if (!IsErasedTail(stretch, image.size())) repeated += stretch.Length;
    // A vector table never repeats; elsewhere a quarter of the image tells a bad read.
    const bool startsRepeated = !stretches.empty() && stretches[0].Offset == 0;
    if (!startsRepeated && repeated * 4 < image.size()) return std::nullopt;
    return std::to_string(repeated / 1024) + " KB in stretches of one repeated word, the first at " +
           Hex8(static_cast<std::uint32_t>(kFlashBase + stretches[0].Offset));
}

// Initial stack pointer at the top of or inside RAM, reset handler in Thumb state inside
// the image's own flash range.
bool HasPlausibleVectorTable(std::span<const std::uint8_t> image) {
    if (image.size() < 8) return false;
    const std::uint32_t stackPointer = ReadLongLE(image, 0);
    const std::uint32_t resetHandler = ReadLongLE(image, 4);
    const bool stackInRam = std::ranges::any_of(
        contract::kRamWindows, [&](const contract::AddressWindow& ram) { return ram.Contains(stackPointer - 1); });
    const std::uint32_t entry = resetHandler & ~1u;
    return stackInRam && (resetHandler & 1) != 0 && entry >= kFlashBase && entry - kFlashBase < image.size();
}

// A read of more than the stock image, such as the whole flash bank: the stock image first.
bool StartsWithStockImage(std::span<const std::uint8_t> image) {
    return image.size() > kImageLength && StreamCrc32(image.first(kImageLength)) == kStockImageCrc;
}

bool IsErased(std::span<const std::uint8_t> bytes) {
    return std::ranges::all_of(bytes, [](std::uint8_t byte) { return byte == 0xFF; });
}

struct FileSignature {
    std::string_view Start;
    const char* Kind;
};

// Files that are plainly no flash dump, by their first bytes. The stock image starts with
// its stack pointer, whose bytes none of these begin with.
constexpr FileSignature kOtherFiles[] = {
    {"\x7F"
     "ELF",
     "an ELF file"},
    {"\x89PNG\r\n\x1A\n", "a PNG picture"},
    {"\xFF\xD8\xFF", "a JPEG picture"},
    {"GIF87a", "a GIF picture"},
    {"GIF89a", "a GIF picture"},
    {"%PDF-", "a PDF document"},
    {"PK\x03\x04", "a ZIP archive"},
    {"\x1F\x8B", "a gzip archive"},
    {"GWX", "a GWX image"},
};

// Lines of printable ASCII or UTF-8, with tabs; a flash dump has control bytes and bytes
// that are no UTF-8 all over.
bool IsText(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t index = 0; index < text.size();) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte >= 0x80) {
            const std::size_t start = index;
            if (NextUtf8CodePoint(text, index) == U'\uFFFD' && text.substr(start, index - start) != "\xEF\xBF\xBD")
                return false;
            continue;
        }
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
        if (byte == 0x7F) return false;
        ++index;
    }
    return true;
}

// What a file that plainly is no flash dump is; none when it may be one. One byte
// repeated throughout is a failed read, even where that byte is a printable one.
std::optional<std::string> OtherFileKind(std::span<const std::uint8_t> image) {
    const std::string_view start(reinterpret_cast<const char*>(image.data()), std::min<std::size_t>(image.size(), 16));
    for (const FileSignature& signature : kOtherFiles)
        if (start.starts_with(signature.Start)) return signature.Kind;
    const bool oneByte =
        std::ranges::all_of(image, [first = image.empty() ? 0 : image[0]](std::uint8_t byte) { return byte == first; });
    if (!oneByte && IsText(image)) return "text";
    return std::nullopt;
}

// What an image of kImageLength bytes with the patch's marks is when it is not one this
// build wrote from the stock image; none when it is one. The stock image's own bytes are
// known by their CRC-32 alone, so its part is judged by what no stock firmware holds: long
// stretches of one repeated word in the code below the payload (an erased or overwritten
// block).
std::optional<std::string> PatchedImageFinding(std::span<const std::uint8_t> image,
                                               std::span<const std::uint8_t> payload) {
    for (const PatchWord& site : kPatchTable)
        if (ReadLongLE(image, site.ImageOffset) != site.Word)
            return "a damaged patched image (the patch word at " + Hex8(kFlashBase + site.ImageOffset) + " is " +
                   Hex8(ReadLongLE(image, site.ImageOffset)) + ", not " + Hex8(site.Word) + ")";
    if (const auto difference = PayloadDifference(image, payload))
        return "a damaged patched image or one of another version (its homebrew menu differs from this "
               "version's at " +
               Hex8(static_cast<std::uint32_t>(kFlashBase + *difference)) + ")";
    const std::vector<Stretch> stretches = LongStretches(image.first(kPayloadImageOffset));
    if (!stretches.empty()) {
        const Stretch& stretch = stretches.front();
        return "a damaged patched image (" + std::to_string(stretch.Length) + " bytes of the stock firmware at " +
               Hex8(static_cast<std::uint32_t>(kFlashBase + stretch.Offset)) +
               " are erased or overwritten: " + RepeatedText(stretch.Word) + ")";
    }
    return std::nullopt;
}

const std::string kPatchAgain = "patch the stock dump again and use the whole output file";

// The verdicts for a file with the patch's marks.
DumpCheck CheckPatchedDump(std::span<const std::uint8_t> image, std::span<const std::uint8_t> payload) {
    if (image.size() < kImageLength)
        return {DumpVerdict::PatchedCut,
                "a cut patched image (" + std::to_string(image.size()) + " bytes, less than the " + kImageLengthText +
                    " of a patched image)",
                kPatchAgain};
    if (const auto finding = PatchedImageFinding(image.first(kImageLength), payload))
        return {DumpVerdict::PatchedDamaged, *finding, kPatchAgain};
    if (image.size() > kImageLength)
        return {DumpVerdict::PatchedThenMore,
                "a dump of more than a patched image (the first " + kImageLengthText +
                    " bytes are a patched image, the rest " +
                    (IsErased(image.subspan(kImageLength)) ? "is erased flash)" : "is other data)"),
                "keep only its first " + kImageLengthText + " bytes, for example with " +
                    platform::KeepFirstBytesCommand(kImageLength, "DUMP", "patched-128k.bin") + " (DUMP: this file)"};
    return {DumpVerdict::Patched, "an already patched image", "use the stock dump, not a patched image"};
}

const std::string kOnlyTheStockImage = "this tool supports only the image with CRC-32 " + Hex8(kStockImageCrc);

}  // namespace

DumpCheck CheckDump(std::span<const std::uint8_t> image, std::span<const std::uint8_t> payload) {
    if (StreamCrc32(image) == kStockImageCrc) return {DumpVerdict::Stock, "the known stock image", ""};
    if (HasPatchMarks(image)) return CheckPatchedDump(image, payload);
    if (StartsWithStockImage(image)) {
        const bool erased = IsErased(image.subspan(kImageLength));
        // Other data of whole KB behind it is more of the flash; broken KB tell a failed read.
        if (erased || image.size() % kDumpUnit == 0)
            return {erased ? DumpVerdict::StockThenErased : DumpVerdict::StockThenData,
                    "a dump of more than the stock image (the first " + kImageLengthText +
                        " bytes are the stock image, the rest is " + (erased ? "erased flash)" : "other data)"),
                    "keep only its first " + kImageLengthText + " bytes, for example with " +
                        platform::KeepFirstBytesCommand(kImageLength, "DUMP", "stock-128k.bin") + " (DUMP: this file)"};
    }
    if (const auto kind = OtherFileKind(image))
        return {DumpVerdict::NotADump, "not a flash dump (" + *kind + ")",
                "give a dump of the device's internal flash from " + kImagePlaceText + ": the stock image is " +
                    kImageLengthText + " bytes with CRC-32 " + Hex8(kStockImageCrc)};
    if (const auto reason = FailedReadReason(image))
        return {DumpVerdict::FailedRead, "a failed read (" + *reason + ")", "dump again and check the wiring"};
    if (HasPlausibleVectorTable(image))
        return {DumpVerdict::DifferentImage, "a different or damaged image (a plausible vector table, another CRC-32)",
                kOnlyTheStockImage + "; if the dump comes from a stock device, dump it again"};
    return {DumpVerdict::Unknown, "an unknown image, neither the stock image nor a patched one",
            kOnlyTheStockImage + ", a dump of the internal flash from " + kImagePlaceText};
}

std::string DumpHint(const DumpCheck& check) { return "This file looks like " + check.Finding + ": " + check.Advice; }

}  // namespace quillmark
