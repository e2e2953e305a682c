/*
 * Lays out a file system area in two passes: the first fixes where each record and each file's
 * contents go, the second writes them into a buffer that starts out erased. Both passes take a
 * record's length from the same helper, so the offsets handed back with the image match its bytes.
 * Placing a finished area behind other data is a separate step that leaves the area's own offsets
 * as they are.
 */
#include "FsImageWriter.h"

#include "Error.h"

namespace quillmark::fsimage {

namespace {
constexpr std::uint8_t Erased = 0xFF;
constexpr std::uint32_t ChainEnd = 0xFFFFFFFF;  // erased flash: not the magic word

std::uint32_t AlignedTo4(std::size_t size) { return static_cast<std::uint32_t>((size + 3) & ~std::size_t{3}); }

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value);
    Put16(bytes, at + 2, value >> 16);
}

// Rounding comes before the limit, so the padded length is what must fit 16 bits. A 9-byte name
// gives 20 + 9 + 1 = 30, rounded up to 32.
std::uint32_t RecordLength(const FsFile& file) {
    const std::uint32_t length = AlignedTo4(record::HeaderSize + file.Name.size() + 1);
    if (length > 0xFFFF) throw Error("file name of " + std::to_string(file.Name.size()) + " bytes is too long for a FILE record");
    return length;
}
}  // namespace

FsImage BuildFileSystem(std::span<const FsFile> files) {
    FsImage image;
    std::uint32_t chain_size = 0;
    for (const FsFile& file : files) {
        image.RecordOffsets.push_back(chain_size);
        chain_size += RecordLength(file);
    }
    std::uint64_t data_at = chain_size + 4;  // behind the word that ends the chain
    for (const FsFile& file : files) {
        // An empty file takes no room, so the next file gets the same data offset.
        image.DataOffsets.push_back(static_cast<std::uint32_t>(data_at));
        data_at += AlignedTo4(file.Contents.size());
    }
    // The contents are summed in 64 bits, so a total past 4 GiB shows here; the offsets already
    // cut to 32 bits are dropped with the throw.
    if (data_at > 0xFFFFFFFF) throw Error("the files do not fit a 32-bit file system area");

    image.Bytes.assign(data_at, Erased);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FsFile& file = files[i];
        const std::uint32_t at = image.RecordOffsets[i];
        std::fill_n(image.Bytes.begin() + at, record::HeaderSize, 0);
        Put32(image.Bytes, at, record::Magic);
        Put16(image.Bytes, at + record::LengthAt, RecordLength(file));
        image.Bytes[at + record::SkipAt] = file.Skipped ? 1 : 0;
        Put32(image.Bytes, at + record::DataSizeAt, static_cast<std::uint32_t>(file.Contents.size()));
        Put32(image.Bytes, at + record::DataOffsetAt, image.DataOffsets[i]);
        Put16(image.Bytes, at + record::NameOffsetAt, record::HeaderSize);
        const auto name = image.Bytes.begin() + at + record::HeaderSize;
        // Zeroing up to the record's end supplies the name's NUL and its padding, which would
        // otherwise stay 0xFF.
        std::fill(name, image.Bytes.begin() + at + RecordLength(file), 0);
        std::copy(file.Name.begin(), file.Name.end(), name);
        std::copy(file.Contents.begin(), file.Contents.end(), image.Bytes.begin() + image.DataOffsets[i]);
    }
    Put32(image.Bytes, chain_size, ChainEnd);
    return image;
}

std::vector<std::uint8_t> PlaceAt(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> image(std::size_t{offset} + bytes.size(), Erased);
    std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
    return image;
}

}  // namespace quillmark::fsimage
